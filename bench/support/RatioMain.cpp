// Shared main of every benchmark executable. Benchmarks are named "Case:impl" or
// "Case:impl/args"; the implementation called morvel, ardel, ravelo or ours is ours, every other
// one a peer. The whole set runs several times in one process (ours, peer, ours, peer, ... as
// the passes go round), and for each case and peer this prints the peer's time divided by ours
// (above 1 means ours is faster) as the median over the passes with the lowest and highest
// pass beside it. A single pass of a noisy machine can be off by a large factor; a median with
// its range says how far to trust the figure, and a row whose range is too wide says so. The
// first pass warms up (first touches of memory, caches, lazily made data) and counts only for
// the cases that run once: those that take --ratio_long seconds or more an iteration, which
// are long measurements already, and those without a peer, which print no ratio.
//
// Flags beside Google Benchmark's own:
//   --ratio_passes=N        measured passes after the warm-up (default 5)
//   --ratio_spread=F        widest range, relative to the median, printed as a plain figure
//                           (default 0.25)
//   --ratio_long=S          iterations this long or longer are measured in one pass (default 1)
//   --ratio_out=FILE        the same rows as JSON, for scripts
// A benchmark may name what it compares (threads, a peer's flags) with State::SetLabel; the
// label is printed beside the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/QuickPass.h"

namespace {

bool quick = false;

struct Settings {
    int passes = 5;
    double spreadBound = 0.25;
    double longIteration = 1.0;
    std::string outFile;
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
        if (std::strncmp(a, "--ratio_passes=", 15) == 0)
            s.passes = std::clamp(std::atoi(a + 15), 1, 1000);
        else if (std::strncmp(a, "--ratio_spread=", 15) == 0)
            s.spreadBound = std::max(0.0, std::atof(a + 15));
        else if (std::strncmp(a, "--ratio_long=", 13) == 0)
            s.longIteration = std::max(0.0, std::atof(a + 13));
        else if (std::strncmp(a, "--ratio_out=", 12) == 0)
            s.outFile = a + 12;
        else {
            // Google Benchmark's own flag, kept for it; a short minimum time is the quick pass.
            if (std::strncmp(a, "--benchmark_min_time=", 21) == 0)
                quick = std::atof(a + 21) < 0.5;
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return s;
}

// One case: the time per iteration of ours and of each peer, one entry per pass.
struct Case {
    std::vector<std::string> names;  // the benchmarks' full names, to run the case again
    double longest = 0;              // the longest iteration of any of them, in seconds
    std::vector<double> ours;
    std::map<std::string, std::vector<double>> peers;
    std::map<std::string, std::string> labels;
};

struct Row {
    std::string key, peer, label;
    double median = 0, low = 0, high = 0;
    int runs = 0;
    bool steady = true;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const Settings& settings)
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular), settings_(settings) {}

    void setPass(int pass) { pass_ = pass; }

    bool ReportContext(const Context& context) override {
        // The machine description and the table heading once, not once a pass.
        return pass_ == 0 ? ConsoleReporter::ReportContext(context) : true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        if (pass_ == 0)
            ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const std::string name = run.benchmark_name();
            const auto colon = name.find(':');
            if (colon == std::string::npos)
                continue;
            const auto end = name.find('/', colon);
            const std::string impl =
                name.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
            const std::string key = name.substr(0, colon) + (end == std::string::npos ? "" : name.substr(end));
            const double seconds = run.real_accumulated_time / double(run.iterations);
            Case& c = cases_[key];
            if (pass_ == 0)
                c.names.push_back(name);
            c.longest = std::max(c.longest, seconds);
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
        if (pass_ == 0)
            ConsoleReporter::Finalize();
    }

    // A filter that matches exactly the benchmarks of the cases worth another pass; empty when
    // there are none.
    std::string repeatFilter() const {
        std::string filter;
        for (const auto& [key, c] : cases_) {
            if (c.peers.empty() || c.ours.empty() || c.longest >= settings_.longIteration)
                continue;
            for (const std::string& name : c.names)
                filter += (filter.empty() ? "^(" : "|") + escapeForRegex(name);
        }
        return filter.empty() ? filter : filter + ")$";
    }

    std::vector<Row> rows() const {
        std::vector<Row> out;
        for (const auto& [key, c] : cases_) {
            for (const auto& [peer, times] : c.peers) {
                // Pass i of ours against pass i of the peer: the two ran side by side. The
                // warm-up pass counts only when there is no other.
                const size_t n = std::min(times.size(), c.ours.size());
                std::vector<double> ratios;
                for (size_t i = n > 1 ? 1 : 0; i < n; ++i)
                    if (c.ours[i] > 0)
                        ratios.push_back(times[i] / c.ours[i]);
                if (ratios.empty())
                    continue;
                Row r;
                r.key = key;
                r.peer = peer;
                if (auto l = c.labels.find(peer); l != c.labels.end())
                    r.label = l->second;
                r.median = median(ratios);
                r.low = *std::min_element(ratios.begin(), ratios.end());
                r.high = *std::max_element(ratios.begin(), ratios.end());
                r.runs = int(ratios.size());
                r.steady = r.median > 0 && (r.high - r.low) / r.median <= settings_.spreadBound;
                out.push_back(std::move(r));
            }
        }
        return out;
    }

private:
    static std::string escapeForRegex(const std::string& text) {
        std::string out;
        for (char ch : text) {
            if (std::strchr(".^$|()[]{}*+?\\", ch) != nullptr)
                out += '\\';
            out += ch;
        }
        return out;
    }

    const Settings& settings_;
    int pass_ = 0;
    std::map<std::string, Case> cases_;
};

void printRows(const std::vector<Row>& rows, const Settings& settings) {
    if (rows.empty())
        return;
    std::printf("\nratios (peer time / our time; above 1 means ours is faster): median (lowest-highest, passes)\n");
    for (const Row& r : rows) {
        std::printf("  %-50s %-16s %8.3fx (%.3f-%.3f, %d runs)", r.key.c_str(), r.peer.c_str(), r.median, r.low, r.high,
                    r.runs);
        if (!r.steady)
            std::printf("  UNSTEADY: range over %.0f%% of the median", settings.spreadBound * 100);
        if (!r.label.empty())
            std::printf("  [%s]", r.label.c_str());
        std::printf("\n");
    }
    std::fflush(stdout);
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(static_cast<unsigned char>(ch)));
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

bool writeJson(const std::vector<Row>& rows, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return false;
    std::fprintf(f, "{\"ratios\":[");
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        std::fprintf(f,
                     "%s\n{\"case\":%s,\"peer\":%s,\"median\":%.6g,\"low\":%.6g,\"high\":%.6g,\"runs\":%d,"
                     "\"steady\":%s,\"label\":%s}",
                     i ? "," : "", jsonString(r.key).c_str(), jsonString(r.peer).c_str(), r.median, r.low, r.high,
                     r.runs, r.steady ? "true" : "false", jsonString(r.label).c_str());
    }
    std::fprintf(f, "\n]}\n");
    return std::fclose(f) == 0;
}

}  // namespace

bool benchpeer::quickPass() {
    return quick;
}

int main(int argc, char** argv) {
    const Settings settings = takeSettings(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(settings);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string again = reporter.repeatFilter();
    for (int pass = 1; pass <= settings.passes && !again.empty(); ++pass) {
        reporter.setPass(pass);
        std::fprintf(stderr, "measured pass %d of %d\n", pass, settings.passes);
        benchmark::RunSpecifiedBenchmarks(&reporter, again);
    }
    const std::vector<Row> rows = reporter.rows();
    printRows(rows, settings);
    if (!settings.outFile.empty() && !writeJson(rows, settings.outFile)) {
        std::fprintf(stderr, "could not write %s\n", settings.outFile.c_str());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
