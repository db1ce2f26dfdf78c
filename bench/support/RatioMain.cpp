// Shared main of every benchmark executable. Benchmarks are named "Case:impl" or
// "Case:impl/args"; after the usual table this prints, for each case, every peer's time
// divided by ours, so a comparison survives a noisy machine. Above 1 means we are faster.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

bool isOurs(const std::string& impl) {
    return impl == "morvel" || impl == "ardel" || impl == "ravelo" || impl == "ours";
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            std::string name = run.benchmark_name();
            auto colon = name.find(':');
            if (colon == std::string::npos)
                continue;
            auto end = name.find('/', colon);
            std::string impl = name.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
            std::string key = name.substr(0, colon) + (end == std::string::npos ? "" : name.substr(end));
            double seconds = run.real_accumulated_time / double(run.iterations);
            auto& c = cases_[key];
            if (isOurs(impl))
                c.ours = seconds;
            else
                c.peers.emplace_back(impl, seconds);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const auto& [key, c] : cases_) {
            if (c.ours <= 0 || c.peers.empty())
                continue;
            if (!header) {
                std::printf("\nratios (peer time / our time; above 1 means ours is faster)\n");
                header = true;
            }
            for (const auto& [peer, seconds] : c.peers)
                std::printf("  %-56s %-14s %8.3fx\n", key.c_str(), peer.c_str(), seconds / c.ours);
        }
        std::fflush(stdout);
    }

private:
    struct Case {
        double ours = 0;
        std::vector<std::pair<std::string, double>> peers;
    };
    std::map<std::string, Case> cases_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
