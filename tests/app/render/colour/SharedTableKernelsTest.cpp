// The AVX2 shared-table and clamped-line kernels against the byte-by-byte rule: every byte
// value in every colour channel, the run stopping at the first group with a pixel that is not
// opaque, and the pixels they leave alone; and the line found for a table giving its every entry.
#include "app/render/colour/internal/SharedTableKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "framework/core/CpuFeatures.h"

namespace ardel::colour {
namespace {

using Table = std::array<std::uint8_t, 256>;

std::uint32_t mappedByRule(std::uint32_t p, const Table& table) {
    return 0xFF000000u | std::uint32_t(table[(p >> 16) & 0xFF]) << 16 | std::uint32_t(table[(p >> 8) & 0xFF]) << 8 |
           table[p & 0xFF];
}

// Each kernel over rows where a pixel that is not opaque sits at different places.
void checkRuns(const Table& table, const std::function<std::size_t(std::uint32_t*, std::size_t)>& kernel) {
    const struct {
        const char* name;
        std::size_t count;
        std::size_t notOpaqueAt;  // count for none
        std::size_t mapped;
    } cases[] = {
        {"every byte value, whole groups", 256, 256, 256}, {"a tail shorter than a group", 261, 261, 256},
        {"a pair's second group stops", 37, 12, 8},        {"the first group stops", 20, 7, 0},
        {"a group after a pair stops", 40, 33, 32},        {"fewer than a group", 5, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> row(c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            const std::uint32_t v = std::uint32_t(i) & 0xFF;  // red, green and blue see every value
            row[i] = 0xFF000000u | v << 16 | ((v + 85) & 0xFF) << 8 | ((v + 170) & 0xFF);
        }
        if (c.notOpaqueAt < c.count)
            row[c.notOpaqueAt] = 0x80402010u;
        const std::vector<std::uint32_t> before = row;
        EXPECT_EQ(kernel(row.data(), row.size()), c.mapped);
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(row[i], i < c.mapped ? mappedByRule(before[i], table) : before[i]) << "pixel " << i;
    }
}

TEST(SharedTableKernels, MapOpaqueGroupsLikeTheRuleAndStopAtTheFirstOtherGroup) {
    if (!morvel::cpuFeatures().avx2)
        GTEST_SKIP() << "no AVX2 here";
    std::mt19937 random(91);
    Table table;
    for (auto& entry : table)
        entry = std::uint8_t(random());
    checkRuns(table, [&](std::uint32_t* p, std::size_t n) { return mapOpaqueGroupsAvx2(p, n, table.data()); });
    // Lines that clamp at both ends, fall, stay flat, and reach thousands of steps past both ends.
    for (const ClampedLine line : {ClampedLine{104858, -2339635}, ClampedLine{-70000, 9000000},
                                   ClampedLine{(1 << 22) - 1, -(1 << 29)}, ClampedLine{0, 128 << 16}}) {
        SCOPED_TRACE(testing::Message() << "line " << line.slope << " " << line.offset);
        Table entries;
        for (std::uint32_t i = 0; i < 256; ++i)
            entries[i] = line(i);
        checkRuns(entries, [&](std::uint32_t* p, std::size_t n) { return mapOpaqueGroupsAvx2(p, n, line); });
    }
    // Narrow lines that add, take away and saturate either way.
    for (const NarrowLine line : {NarrowLine{26214, -2285}, NarrowLine{6554, 14000}, NarrowLine{65535, -65535},
                                  NarrowLine{65535, 65535}, NarrowLine{0, 8200}}) {
        SCOPED_TRACE(testing::Message() << "narrow line " << line.slope << " " << line.offset);
        Table entries;
        for (std::uint32_t i = 0; i < 256; ++i)
            entries[i] = line(i);
        checkRuns(entries, [&](std::uint32_t* p, std::size_t n) { return mapOpaqueGroupsAvx2(p, n, line); });
    }
}

// Entry i of a table rounded from v(i) in floating point, as the colour rules make them.
Table roundedTable(const std::function<double(double)>& v) {
    Table t;
    for (std::size_t i = 0; i < 256; ++i) {
        const float f = float(std::clamp(v(double(i)), 0.0, 255.0));
        const int whole = int(f);
        t[i] = std::uint8_t(f >= 255.0f ? 255 : whole + (f - float(whole) >= 0.5f ? 1 : 0));
    }
    return t;
}

TEST(SharedTableKernels, ALineFoundForATableGivesEveryEntry) {
    const struct {
        const char* name;
        double slope;
        std::function<double(double)> v;
        bool line, narrow;
    } cases[] = {
        // Brightness 20, contrast 30: exact halves at every fifth entry.
        {"a line with ties", 1.6, [](double i) { return 255 * (0.5 + (i / 255 + 0.1 - 0.5) * 1.6); }, true, true},
        {"a flattening line", 0.4, [](double i) { return 255 * (0.5 + (i / 255 - 0.1 - 0.5) * 0.4); }, true, true},
        {"a constant", 0, [](double) { return 127.5; }, true, true},
        {"steep, mostly clamped", 3, [](double i) { return 3 * i - 300; }, true, true},
        {"too fine for 16 bits", 0.236, [](double i) { return 0.236 * i + 67.49; }, true, false},
        {"a gamma curve", 1, [](double i) { return 255 * std::pow(i / 255, 0.6); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Table table = roundedTable(c.v);
        const std::optional<ClampedLine> line = clampedLineOf(table.data(), c.slope);
        ASSERT_EQ(line.has_value(), c.line);
        for (std::uint32_t i = 0; line && i < 256; ++i)
            ASSERT_EQ((*line)(i), table[i]) << "entry " << i;
        const std::optional<NarrowLine> narrow = narrowLineOf(table.data(), c.slope);
        ASSERT_EQ(narrow.has_value(), c.narrow);
        for (std::uint32_t i = 0; narrow && i < 256; ++i)
            ASSERT_EQ((*narrow)(i), table[i]) << "narrow entry " << i;
    }
    EXPECT_FALSE(clampedLineOf(roundedTable([](double i) { return i; }).data(), 1e9));
    EXPECT_FALSE(clampedLineOf(roundedTable([](double i) { return i; }).data(), std::nan("")));
    EXPECT_FALSE(narrowLineOf(roundedTable([](double i) { return i; }).data(), -1));
}

}  // namespace
}  // namespace ardel::colour
