// The benchmark main's rounds: written and read back exactly, hostile round files refused,
// rounds pooled into rows, and the rows' JSON read by Python's json module.
#include <gtest/gtest.h>

#include "bench/support/RatioRounds.h"
#include "tests/support/TestSupport.h"

namespace {

using ardel::bench::mergeRounds;
using ardel::bench::readRound;
using ardel::bench::Round;
using ardel::bench::Row;
using ardel::bench::Samples;
using ardel::bench::writeRound;

TEST(RatioRounds, RoundsReadBackExactly) {
    const Round round{
        {{"Json/write/size:5", "nlohmann", "full precision,\tone thread", {0.1, 1.0 / 3, 1e-300, 12345.678}},
         {"Compose/layers:1/width:960/manual_time", "ffmpeg", "", {2.5}}},
        "^(Json:ardel/write/size:5|Json:nlohmann/write/size:5)$"};
    Round back;
    std::string error;
    ASSERT_TRUE(readRound(writeRound(round), back, error)) << error;
    EXPECT_EQ(back.repeatFilter, round.repeatFilter);
    ASSERT_EQ(back.samples.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.samples[i].key, round.samples[i].key);
        EXPECT_EQ(back.samples[i].peer, round.samples[i].peer);
        EXPECT_EQ(back.samples[i].ratios, round.samples[i].ratios);  // to the last bit
    }
    EXPECT_EQ(back.samples[0].label, "full precision, one thread");  // a tab would end the field

    // A round without cases worth repeating, whose one case measured nothing.
    ASSERT_TRUE(readRound(writeRound(Round{{{"Long", "peer", "", {}}}, ""}), back, error)) << error;
    EXPECT_TRUE(back.samples.empty());
    EXPECT_TRUE(back.repeatFilter.empty());
}

TEST(RatioRounds, HostileRoundsAreRefused) {
    const std::string header = "ardel-ratio-round 1\n";
    const struct {
        std::string text, error;
    } cases[] = {
        {"", "empty round"},
        {"ardel-ratio-round 2\n", "line 1: not a round of the ratio main"},
        {header + "samples\tA\tp\tl\t\n", "line 2: bad ratios ''"},
        {header + "samples\tA\tp\tl\t1.5 x\n", "line 2: bad ratios '1.5 x'"},
        {header + "samples\tA\tp\tl\t1.5  2\n", "line 2: bad ratios '1.5  2'"},
        {header + "samples\tA\tp\tl\t-1\n", "line 2: bad ratios '-1'"},
        {header + "samples\tA\tp\tl\tnan\n", "line 2: bad ratios 'nan'"},
        {header + "samples\tA\tp\tl\t1e999\n", "line 2: bad ratios '1e999'"},
        {header + "repeat\tx\nsamples\t\tp\tl\t1\n", "line 3: a case and a peer are needed"},
        {header + "samples\tA\tp\t1\n", "line 2: unexpected 'samples\tA\tp\t1'"},
        {header + "\n", "line 2: unexpected ''"},
    };
    for (const auto& c : cases) {
        Round round;
        std::string error;
        EXPECT_FALSE(readRound(c.text, round, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(RatioRounds, RoundsArePooled) {
    const std::vector<Round> rounds = {
        {{{"A", "p", "", {1.0, 1.25}}, {"A", "q", "", {2.0}}, {"B", "p", "", {}}}, "^(A:ours)$"},
        {{{"A", "p", "two threads", {0.75, 1.125}}, {"C", "p", "", {1.0, 1.0, 0.75}}}, "^(A:ours)$"},
        {{{"C", "p", "", {1.0}}}, "^(A:ours)$"},
    };
    const std::vector<Row> rows = mergeRounds(rounds, 0.25);
    ASSERT_EQ(rows.size(), 3u);  // B measured nothing
    const struct {
        const char *key, *peer, *label;
        double median, low, high;
        int runs;
        std::vector<double> roundMedians;
        bool steady;
    } expected[] = {
        {"A", "p", "two threads", 1.0625, 0.75, 1.25, 4, {1.125, 0.9375}, false},
        {"A", "q", "", 2.0, 2.0, 2.0, 1, {2.0}, true},
        {"C", "p", "", 1.0, 0.75, 1.0, 4, {1.0, 1.0}, true},  // a range of exactly the bound
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].key, expected[i].key);
        EXPECT_EQ(rows[i].peer, expected[i].peer);
        EXPECT_EQ(rows[i].label, expected[i].label);
        EXPECT_DOUBLE_EQ(rows[i].median, expected[i].median);
        EXPECT_EQ(rows[i].low, expected[i].low);
        EXPECT_EQ(rows[i].high, expected[i].high);
        EXPECT_EQ(rows[i].runs, expected[i].runs);
        EXPECT_EQ(rows[i].roundMedians, expected[i].roundMedians);
        EXPECT_EQ(rows[i].steady, expected[i].steady);
    }
    EXPECT_FALSE(mergeRounds(rounds, 0.24)[2].steady);
}

TEST(RatioRounds, PrintedRowsAndJson) {
    const std::vector<Round> rounds = {
        {{{"A/x:1", "p", "say \"hi\"\\", {1.0, 1.5}}, {"B", "q", "", {0.5}}}, "f"},
        {{{"A/x:1", "p", "", {2.0}}}, "f"},
    };
    const std::vector<Row> rows = mergeRounds(rounds, 0.25);
    const std::string text = ardel::bench::rowsText(rows, 0.25);
    EXPECT_NE(text.find("1.500x (1.000-2.000, 3 runs in 2 processes)  UNSTEADY: range over 25% of the median  "
                        "[say \"hi\"\\]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("0.500x (0.500-0.500, 1 run)\n"), std::string::npos) << text;
    EXPECT_TRUE(ardel::bench::rowsText({}, 0.25).empty());

    const auto python = ardel::test::runPython(
        "import json,sys; d=json.load(sys.stdin)['ratios']; "
        "print(';'.join('%s|%s|%g|%g|%g|%d|%d|%s|%s|%s' % (r['case'], r['peer'], r['median'], r['low'], r['high'], "
        "r['runs'], r['rounds'], ','.join('%g' % m for m in r['roundMedians']), r['steady'], r['label']) for r in d))",
        {}, ardel::bench::rowsJson(rows));
    ASSERT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(python.output, "A/x:1|p|1.5|1|2|3|2|1.25,2|False|say \"hi\"\\;B|q|0.5|0.5|0.5|1|1|0.5|True|\n");
}

// Whether a case counts as a long measurement (run once a round) rests on this span.
TEST(RatioRounds, MeasuredSpan) {
    const struct {
        double real, cpu, iterations;
        const char* name;
        double span;
    } cases[] = {
        {0.5, 0.5, 1, "Blend:ardel/2160", 0.5},                                         // one iteration
        {0.12, 0.12, 120, "Crc32:zlib/50MB", 0.001},                                    // per iteration
        {4.5, 0.001, 5, "DistanceTransform:scipy/2160/iterations:5/manual_time", 4.5},  // the whole fixed run
        {2.2, 7.2, 3, "FlowFrame1080p:minterpolate/iterations:3/manual_time", 7.2},     // more CPU than timed
        {0.001, 0.8, 10, "Present:x11perf/manual_time", 0.08},
        {0.3, 0.3, 0, "Odd:ardel", 0.3},  // no iterations: no division by zero
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ardel::bench::measuredSpan(c.real, c.cpu, c.iterations, c.name), c.span) << c.name;
}

}  // namespace
