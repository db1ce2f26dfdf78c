#pragma once
// The ratios of the benchmark main, from the passes of one process to the rows it prints. A
// round is one process: its measured passes give each case and peer a list of ratios (peer
// time / ours). Several rounds are pooled, because the range within one process understates
// the variation between processes (core placement, clock frequency, allocation layout). A
// round travels from the process that ran it to the one that prints as a small text file.
#include <string>
#include <vector>

namespace ardel::bench {

// One case against one peer within one round.
struct Samples {
    std::string key;    // the case: "Name" or "Name/args", the implementation taken out
    std::string peer;   // the peer's implementation name
    std::string label;  // what is compared, when the benchmark says (threads, flags)
    std::vector<double> ratios;
};

// What one round measured, and the filter that names the cases later rounds run (those with a
// peer; empty when none has one).
struct Round {
    std::vector<Samples> samples;
    std::string repeatFilter;
};

// A printed row: a case and peer over every round that measured it.
struct Row {
    std::string key, peer, label;
    double median = 0, low = 0, high = 0;  // over the ratios of all rounds together
    int runs = 0;                          // how many ratios
    std::vector<double> roundMedians;      // one a round, in round order
    bool steady = true;                    // high − low is at most the bound × median
};

// How long one measurement of a run takes, from its accumulated real (or hand-timed) and CPU
// seconds: an iteration, or the whole run when the benchmark fixes its iteration count (its
// name holds "/iterations:"), since such a case runs the same in every pass whatever the
// minimum time. CPU time counts too, for cases that time by hand less than they spend.
double measuredSpan(double realSeconds, double cpuSeconds, double iterations, const std::string& name);

// The median of the values; 0 for none.
double median(std::vector<double> values);

// Rows in case and peer order, pooling each case and peer over the rounds; a row whose range
// exceeds spreadBound × median is unsteady. Samples without ratios give no row; the label is
// the first non-empty one.
std::vector<Row> mergeRounds(const std::vector<Round>& rounds, double spreadBound);

// A round as text that readRound gives back exactly (ratios to the last bit; tabs and line
// breaks in names and labels become spaces; samples without ratios are left out).
std::string writeRound(const Round& round);
// The round in `text`; false with `error` set ("line 3: bad ratio 'x'") when it is not one.
bool readRound(const std::string& text, Round& round, std::string& error);

// Whole files; the write reports whether every byte reached the file, the read gives "" for
// a file it cannot open.
bool writeTextFile(const std::string& path, const std::string& text);
std::string readTextFile(const std::string& path);

// The rows as the text the main prints, one line each, with a heading.
std::string rowsText(const std::vector<Row>& rows, double spreadBound);
// The rows as JSON: {"ratios":[{"case","peer","median","low","high","runs","rounds",
// "roundMedians","steady","label"}, ...]}.
std::string rowsJson(const std::vector<Row>& rows);

}  // namespace ardel::bench
