// Shared main of every benchmark executable. Benchmarks are named "Case:impl" or
// "Case:impl/args"; the implementation called morvel, ardel, ravelo or ours is ours, every other
// one a peer. The whole set runs several times in one process (ours, peer, ours, peer, ... as
// the passes go round), and for each case and peer this prints the peer's time divided by ours
// (above 1 means ours is faster) as the median over the passes with the lowest and highest
// pass beside it. A single pass of a noisy machine can be off by a large factor; a median with
// its range says how far to trust the figure, and a row whose range is too wide says so. The
// first pass warms up (first touches of memory, caches, lazily made data) at a tenth of the
// minimum time, and counts only for the cases that run once a process: those that take
// --ratio_long seconds or more an iteration (or a whole run, when the case fixes its iteration
// count), which are long measurements already, and those without a peer, which print no ratio.
//
// One process understates the variation: two runs of the executable can disagree well beyond
// the range either prints (core placement, clock frequency, allocation layout). With
// --ratio_rounds=N the executable runs itself N times, each round a fresh process with its own
// warm-up and passes, and prints the median and range of all rounds' passes together. The
// first round runs every case; the later ones only those with a peer, so that a long case
// too has one run in every process.
//
// Flags beside Google Benchmark's own:
//   --ratio_rounds=N        processes the passes are spread over (default 1: this one)
//   --ratio_passes=N        measured passes after the warm-up, in each round (default 5)
//   --ratio_spread=F        widest range, relative to the median, printed as a plain figure
//                           (default 0.25)
//   --ratio_long=S          measurements this long or longer (measuredSpan, RatioRounds.h) run once
//                           (default 1)
//   --ratio_out=FILE        the same rows as JSON, for scripts
//   --ratio_round_out=FILE  (set by the rounds' parent) write this process's round there,
//                           printing no ratios; --ratio_quiet leaves out the table too
//   --ratio_peers_only      run only the cases that have a peer (a round after the first)
// tools/bench.sh runs the rounds of every executable as separate processes side by side, each
// with --ratio_round_out, and prints them together with ardel_bench_merge.
// A benchmark may name what it compares (threads, a peer's flags) with State::SetLabel; the
// label is printed beside the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/support/QuickPass.h"
#include "bench/support/RatioRounds.h"

extern char** environ;

// Google Benchmark 1.7 reads these flags whenever it runs, and has no call to set them between
// passes: the warm-up pass runs shorter, and a round lists the benchmarks, through them.
namespace benchmark {
extern double FLAGS_benchmark_min_time;
extern bool FLAGS_benchmark_list_tests;
}  // namespace benchmark

namespace {

using ardel::bench::Round;
using ardel::bench::Row;
using ardel::bench::Samples;

struct Settings {
    int rounds = 1;
    int passes = 5;
    double spreadBound = 0.25;
    double longIteration = 1.0;
    std::string outFile;
    std::string roundFile;
    bool quiet = false;
    bool peersOnly = false;
};

bool isOurs(const std::string& impl) {
    return impl == "morvel" || impl == "ardel" || impl == "ravelo" || impl == "ours";
}

// Takes our own flags out of argv before Google Benchmark sees it.
Settings takeSettings(int& argc, char** argv) {
    Settings s;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--ratio_rounds=", 15) == 0)
            s.rounds = std::clamp(std::atoi(a + 15), 1, 100);
        else if (std::strncmp(a, "--ratio_passes=", 15) == 0)
            s.passes = std::clamp(std::atoi(a + 15), 1, 1000);
        else if (std::strncmp(a, "--ratio_spread=", 15) == 0)
            s.spreadBound = std::max(0.0, std::atof(a + 15));
        else if (std::strncmp(a, "--ratio_long=", 13) == 0)
            s.longIteration = std::max(0.0, std::atof(a + 13));
        else if (std::strncmp(a, "--ratio_out=", 12) == 0)
            s.outFile = a + 12;
        else if (std::strncmp(a, "--ratio_round_out=", 18) == 0)
            s.roundFile = a + 18;
        else if (std::strcmp(a, "--ratio_quiet") == 0)
            s.quiet = true;
        else if (std::strcmp(a, "--ratio_peers_only") == 0)
            s.peersOnly = true;
        else {
            argv[kept++] = argv[i];  // Google Benchmark's own
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return s;
}

// A benchmark's name split into its case key ("Name" or "Name/args") and implementation;
// false for a name without an implementation.
bool splitName(const std::string& name, std::string& key, std::string& impl) {
    const auto colon = name.find(':');
    if (colon == std::string::npos)
        return false;
    const auto end = name.find('/', colon);
    impl = name.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
    key = name.substr(0, colon) + (end == std::string::npos ? "" : name.substr(end));
    return true;
}

std::string escapeForRegex(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (std::strchr(".^$|()[]{}*+?\\", ch) != nullptr)
            out += '\\';
        out += ch;
    }
    return out;
}

// A filter that matches exactly these names; empty for none.
std::string filterOfNames(const std::vector<std::string>& names) {
    std::string filter;
    for (const std::string& name : names)
        filter += (filter.empty() ? "^(" : "|") + escapeForRegex(name);
    return filter.empty() ? filter : filter + ")$";
}

// One case: the time per iteration of ours and of each peer, one entry per pass.
struct Case {
    std::vector<std::string> names;  // the benchmarks' full names, to run the case again
    double longest = 0;              // the longest measured span of any of them, in seconds
    std::vector<double> ours;
    std::map<std::string, std::vector<double>> peers;
    std::map<std::string, std::string> labels;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const Settings& settings)
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular), settings_(settings) {}

    // Whether the table of the first pass is printed.
    bool showsTable() const { return pass_ == 0 && !settings_.quiet; }

    void setPass(int pass) { pass_ = pass; }

    bool ReportContext(const Context& context) override {
        // The machine description and the table heading once, not once a pass.
        return showsTable() ? ConsoleReporter::ReportContext(context) : true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        if (showsTable())
            ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const std::string name = run.benchmark_name();
            std::string key, impl;
            if (!splitName(name, key, impl))
                continue;
            const double seconds = run.real_accumulated_time / double(run.iterations);
            Case& c = cases_[key];
            if (pass_ == 0)
                c.names.push_back(name);
            c.longest =
                std::max(c.longest, ardel::bench::measuredSpan(run.real_accumulated_time, run.cpu_accumulated_time,
                                                               double(run.iterations), name));
            if (isOurs(impl)) {
                c.ours.push_back(seconds);
            } else {
                c.peers[impl].push_back(seconds);
                if (!run.report_label.empty())
                    c.labels[impl] = run.report_label;
            }
        }
    }

    void Finalize() override {
        if (showsTable())
            ConsoleReporter::Finalize();
    }

    // A filter that matches exactly the benchmarks of the cases worth another pass in this
    // process (those with a peer and short iterations), or in another round (every case with a
    // peer); empty when there are none.
    std::string passFilter() const { return filterOf(false); }
    std::string roundFilter() const { return filterOf(true); }

    // This process's round: pass i of ours against pass i of each peer (the two ran side by
    // side); the warm-up pass counts only when there is no other.
    Round round() const {
        Round out;
        out.repeatFilter = roundFilter();
        for (const auto& [key, c] : cases_) {
            for (const auto& [peer, times] : c.peers) {
                Samples s;
                s.key = key;
                s.peer = peer;
                if (auto l = c.labels.find(peer); l != c.labels.end())
                    s.label = l->second;
                const size_t n = std::min(times.size(), c.ours.size());
                for (size_t i = n > 1 ? 1 : 0; i < n; ++i)
                    if (c.ours[i] > 0)
                        s.ratios.push_back(times[i] / c.ours[i]);
                out.samples.push_back(std::move(s));
            }
        }
        return out;
    }

private:
    std::string filterOf(bool longOnesToo) const {
        std::vector<std::string> names;
        for (const auto& [key, c] : cases_)
            if (!c.peers.empty() && !c.ours.empty() && (longOnesToo || c.longest < settings_.longIteration))
                names.insert(names.end(), c.names.begin(), c.names.end());
        return filterOfNames(names);
    }

    const Settings& settings_;
    int pass_ = 0;
    std::map<std::string, Case> cases_;
};

struct Stopwatch {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
};

// Runs this executable once with the arguments and waits; true when it ended with status 0.
bool runSelf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The rounds, each in a fresh process given Google Benchmark's arguments (`benchmarkArgs`);
// the first runs every case, the later ones those with a peer.
bool runRounds(const Settings& settings, const std::string& self, const std::vector<std::string>& benchmarkArgs,
               std::vector<Round>& rounds) {
    char pattern[] = "/tmp/ardel-ratio-round-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        std::fprintf(stderr, "could not make a file for the rounds\n");
        return false;
    }
    close(fd);
    const std::string file = pattern;
    bool ok = true;
    for (int r = 1; r <= settings.rounds && ok; ++r) {
        std::vector<std::string> args = {self};
        args.insert(args.end(), benchmarkArgs.begin(), benchmarkArgs.end());
        args.push_back("--ratio_passes=" + std::to_string(settings.passes));
        args.push_back("--ratio_long=" + std::to_string(settings.longIteration));
        args.push_back("--ratio_round_out=" + file);
        if (r > 1) {
            args.push_back("--ratio_quiet");
            args.push_back("--ratio_peers_only");
        }
        std::fprintf(stderr, "round %d of %d\n", r, settings.rounds);
        const Stopwatch watch;
        std::ofstream(file, std::ios::trunc).close();  // no earlier round can be read as this one
        Round round;
        std::string error;
        if (!runSelf(args)) {
            std::fprintf(stderr, "round %d failed\n", r);
            ok = false;
        } else if (!ardel::bench::readRound(ardel::bench::readTextFile(file), round, error)) {
            std::fprintf(stderr, "round %d: %s\n", r, error.c_str());
            ok = false;
        } else {
            std::fprintf(stderr, "round %d took %.1f s\n", r, watch.seconds());
            rounds.push_back(std::move(round));
            if (rounds.front().repeatFilter.empty())
                break;  // every case ran once: later rounds would run nothing
        }
    }
    std::remove(file.c_str());
    return ok;
}

// The warm-up pass: every case, at a tenth of the minimum time (at least one iteration), which
// is enough to touch the memory and make the lazily made data that the first pass would
// otherwise pay for.
void warmUp(RatioReporter& reporter, const std::string& filter) {
    const double minTime = benchmark::FLAGS_benchmark_min_time;
    benchmark::FLAGS_benchmark_min_time = minTime / 10;
    if (filter.empty())
        benchmark::RunSpecifiedBenchmarks(&reporter);
    else
        benchmark::RunSpecifiedBenchmarks(&reporter, filter);
    benchmark::FLAGS_benchmark_min_time = minTime;
}

// The names of the registered benchmarks the command line selects.
std::vector<std::string> listedNames() {
    std::ostringstream listing;
    benchmark::ConsoleReporter lister;
    lister.SetOutputStream(&listing);
    lister.SetErrorStream(&listing);
    benchmark::FLAGS_benchmark_list_tests = true;
    benchmark::RunSpecifiedBenchmarks(&lister);
    benchmark::FLAGS_benchmark_list_tests = false;
    std::vector<std::string> names;
    std::istringstream lines(listing.str());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
}

// A filter for the selected cases that have both ours and a peer; empty when none has.
std::string peersFilter() {
    std::map<std::string, std::pair<bool, bool>> kinds;  // key -> (ours, a peer)
    const std::vector<std::string> names = listedNames();
    for (const std::string& name : names) {
        std::string key, impl;
        if (splitName(name, key, impl))
            (isOurs(impl) ? kinds[key].first : kinds[key].second) = true;
    }
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        std::string key, impl;
        if (splitName(name, key, impl) && kinds[key].first && kinds[key].second)
            kept.push_back(name);
    }
    return filterOfNames(kept);
}

}  // namespace

// Read from the command line itself, so that benchmarks that make their input while they
// register (before main runs) know it too: a minimum time under half a second is the quick pass.
bool benchpeer::quickPass() {
    static const bool quick = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string flag = "--benchmark_min_time=";
        bool shortTime = false;  // the last one given counts, as for Google Benchmark
        for (std::string arg; std::getline(in, arg, '\0');)
            if (arg.rfind(flag, 0) == 0)
                shortTime = std::atof(arg.c_str() + flag.size()) < 0.5;
        return shortTime;
    }();
    return quick;
}

int main(int argc, char** argv) {
    const Settings settings = takeSettings(argc, argv);
    const std::string self = argv[0];
    const std::vector<std::string> benchmarkArgs(argv + 1, argv + argc);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::vector<Round> rounds;
    if (settings.rounds > 1) {
        if (!runRounds(settings, self, benchmarkArgs, rounds))
            return 1;
    } else {
        RatioReporter reporter(settings);
        const std::string filter = settings.peersOnly ? peersFilter() : std::string();
        Stopwatch watch;
        if (!settings.peersOnly || !filter.empty())
            warmUp(reporter, filter);
        std::fprintf(stderr, "warm-up pass took %.1f s\n", watch.seconds());
        const std::string again = reporter.passFilter();
        for (int pass = 1; pass <= settings.passes && !again.empty(); ++pass) {
            reporter.setPass(pass);
            watch = Stopwatch();
            benchmark::RunSpecifiedBenchmarks(&reporter, again);
            std::fprintf(stderr, "measured pass %d of %d took %.1f s\n", pass, settings.passes, watch.seconds());
        }
        rounds.push_back(reporter.round());
        benchmark::Shutdown();
        if (!settings.roundFile.empty()) {
            if (ardel::bench::writeTextFile(settings.roundFile, ardel::bench::writeRound(rounds.back())))
                return 0;
            std::fprintf(stderr, "could not write %s\n", settings.roundFile.c_str());
            return 1;
        }
    }
    const std::vector<Row> rows = ardel::bench::mergeRounds(rounds, settings.spreadBound);
    std::fputs(ardel::bench::rowsText(rows, settings.spreadBound).c_str(), stdout);
    std::fflush(stdout);
    if (!settings.outFile.empty() && !ardel::bench::writeTextFile(settings.outFile, ardel::bench::rowsJson(rows))) {
        std::fprintf(stderr, "could not write %s\n", settings.outFile.c_str());
        return 1;
    }
    return 0;
}
