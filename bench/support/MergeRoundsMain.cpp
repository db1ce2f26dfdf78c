// ardel_bench_merge FILE... [--ratio_spread=F] [--ratio_out=JSON]: prints the ratios of
// benchmark rounds that separate processes wrote (with --ratio_round_out), pooled as one
// executable's rounds are, and writes the same rows as JSON when asked. tools/bench.sh runs the
// rounds side by side and this once an executable's rounds are all done.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/RatioRounds.h"

int main(int argc, char** argv) {
    double spreadBound = 0.25;
    std::string outFile;
    std::vector<ardel::bench::Round> rounds;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--ratio_spread=", 15) == 0) {
            spreadBound = std::max(0.0, std::atof(a + 15));
        } else if (std::strncmp(a, "--ratio_out=", 12) == 0) {
            outFile = a + 12;
        } else {
            ardel::bench::Round round;
            std::string error;
            if (!ardel::bench::readRound(ardel::bench::readTextFile(a), round, error)) {
                std::fprintf(stderr, "%s: %s\n", a, error.c_str());
                return 1;
            }
            rounds.push_back(std::move(round));
        }
    }
    if (rounds.empty()) {
        std::fprintf(stderr, "usage: ardel_bench_merge ROUND_FILE... [--ratio_spread=F] [--ratio_out=FILE]\n");
        return 2;
    }
    const std::vector<ardel::bench::Row> rows = ardel::bench::mergeRounds(rounds, spreadBound);
    std::fputs(ardel::bench::rowsText(rows, spreadBound).c_str(), stdout);
    if (!outFile.empty() && !ardel::bench::writeTextFile(outFile, ardel::bench::rowsJson(rows))) {
        std::fprintf(stderr, "could not write %s\n", outFile.c_str());
        return 1;
    }
    return 0;
}
