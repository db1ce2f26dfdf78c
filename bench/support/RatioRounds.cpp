#include "bench/support/RatioRounds.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace ardel::bench {

namespace {

constexpr std::string_view kHeader = "ardel-ratio-round 1";

std::string oneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return out;
        start = tab + 1;
    }
}

bool parseRatios(const std::string& text, std::vector<double>& ratios) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        double value = 0;
        const auto [next, failure] = std::from_chars(p, end, value);
        if (failure != std::errc() || !(value >= 0) || (next < end && *next != ' '))
            return false;
        ratios.push_back(value);
        p = next < end ? next + 1 : next;
    }
    return !ratios.empty();
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            out += fmt::format("\\u{:04x}", unsigned(static_cast<unsigned char>(ch)));
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace

double measuredSpan(double realSeconds, double cpuSeconds, double iterations, const std::string& name) {
    const double total = std::max(realSeconds, cpuSeconds);
    if (name.find("/iterations:") != std::string::npos || iterations <= 0)
        return total;
    return total / iterations;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::vector<Row> mergeRounds(const std::vector<Round>& rounds, double spreadBound) {
    std::map<std::pair<std::string, std::string>, Row> rows;
    std::map<std::pair<std::string, std::string>, std::vector<double>> pooled;
    for (const Round& round : rounds) {
        for (const Samples& s : round.samples) {
            if (s.ratios.empty())
                continue;
            const auto id = std::make_pair(s.key, s.peer);
            Row& row = rows[id];
            row.key = s.key;
            row.peer = s.peer;
            if (row.label.empty())
                row.label = s.label;
            row.roundMedians.push_back(median(s.ratios));
            auto& all = pooled[id];
            all.insert(all.end(), s.ratios.begin(), s.ratios.end());
        }
    }
    std::vector<Row> out;
    for (auto& [id, row] : rows) {
        const std::vector<double>& all = pooled[id];
        row.median = median(all);
        row.low = *std::min_element(all.begin(), all.end());
        row.high = *std::max_element(all.begin(), all.end());
        row.runs = int(all.size());
        row.steady = row.median > 0 && (row.high - row.low) <= spreadBound * row.median;
        out.push_back(std::move(row));
    }
    return out;
}

std::string writeRound(const Round& round) {
    std::string text = fmt::format("{}\nrepeat\t{}\n", kHeader, oneLine(round.repeatFilter));
    for (const Samples& s : round.samples) {
        if (s.ratios.empty())
            continue;  // gives no row
        text += fmt::format("samples\t{}\t{}\t{}\t", oneLine(s.key), oneLine(s.peer), oneLine(s.label));
        for (std::size_t i = 0; i < s.ratios.size(); ++i)
            text += fmt::format("{}{}", i ? " " : "", s.ratios[i]);  // shortest text that reads back exactly
        text += '\n';
    }
    return text;
}

bool readRound(const std::string& text, Round& round, std::string& error) {
    round = {};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool header = false;
    while (std::getline(lines, line)) {
        ++number;
        if (!header) {
            if (line != kHeader) {
                error = fmt::format("line {}: not a round of the ratio main", number);
                return false;
            }
            header = true;
            continue;
        }
        const std::vector<std::string> f = fields(line);
        if (f[0] == "repeat" && f.size() == 2) {
            round.repeatFilter = f[1];
        } else if (f[0] == "samples" && f.size() == 5) {
            Samples s{f[1], f[2], f[3], {}};
            if (s.key.empty() || s.peer.empty()) {
                error = fmt::format("line {}: a case and a peer are needed", number);
                return false;
            }
            if (!parseRatios(f[4], s.ratios)) {
                error = fmt::format("line {}: bad ratios '{}'", number, f[4]);
                return false;
            }
            round.samples.push_back(std::move(s));
        } else {
            error = fmt::format("line {}: unexpected '{}'", number, line.substr(0, 40));
            return false;
        }
    }
    if (!header) {
        error = "empty round";
        return false;
    }
    return true;
}

std::string rowsText(const std::vector<Row>& rows, double spreadBound) {
    if (rows.empty())
        return {};
    std::string text = "\nratios (peer time / our time; above 1 means ours is faster): median (lowest-highest, runs)\n";
    for (const Row& r : rows) {
        const std::string runs = r.roundMedians.size() > 1
                                     ? fmt::format("{} runs in {} processes", r.runs, r.roundMedians.size())
                                     : fmt::format("{} run{}", r.runs, r.runs == 1 ? "" : "s");
        text +=
            fmt::format("  {:<50} {:<16} {:8.3f}x ({:.3f}-{:.3f}, {})", r.key, r.peer, r.median, r.low, r.high, runs);
        if (!r.steady)
            text += fmt::format("  UNSTEADY: range over {:.0f}% of the median", spreadBound * 100);
        if (!r.label.empty())
            text += fmt::format("  [{}]", r.label);
        text += '\n';
    }
    return text;
}

std::string rowsJson(const std::vector<Row>& rows) {
    std::string text = "{\"ratios\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        std::string medians;
        for (std::size_t j = 0; j < r.roundMedians.size(); ++j)
            medians += fmt::format("{}{:.6g}", j ? "," : "", r.roundMedians[j]);
        text += fmt::format(
            "{}\n{{\"case\":{},\"peer\":{},\"median\":{:.6g},\"low\":{:.6g},\"high\":{:.6g},\"runs\":{},"
            "\"rounds\":{},\"roundMedians\":[{}],\"steady\":{},\"label\":{}}}",
            i ? "," : "", jsonString(r.key), jsonString(r.peer), r.median, r.low, r.high, r.runs, r.roundMedians.size(),
            medians, r.steady ? "true" : "false", jsonString(r.label));
    }
    return text + "\n]}\n";
}

bool writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return bool(out);
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace ardel::bench
