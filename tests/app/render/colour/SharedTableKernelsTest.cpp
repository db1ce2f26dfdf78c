// The AVX2 shared-table lookup against the byte-by-byte rule: every byte value in every colour
// channel, the run stopping at the first group with a pixel that is not opaque, and the pixels
// it leaves alone.
#include "app/render/colour/internal/SharedTableKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "framework/core/CpuFeatures.h"

namespace ardel::colour {
namespace {

std::uint32_t mappedByRule(std::uint32_t p, const std::array<std::uint8_t, 256>& table) {
    return 0xFF000000u | std::uint32_t(table[(p >> 16) & 0xFF]) << 16 | std::uint32_t(table[(p >> 8) & 0xFF]) << 8 |
           table[p & 0xFF];
}

TEST(SharedTableKernels, MapOpaqueGroupsLikeTheRuleAndStopAtTheFirstOtherGroup) {
    if (!morvel::cpuFeatures().avx2)
        GTEST_SKIP() << "no AVX2 here";
    std::mt19937 random(91);
    std::array<std::uint8_t, 256> table;
    for (auto& entry : table)
        entry = std::uint8_t(random());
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
        EXPECT_EQ(mapOpaqueGroupsAvx2(row.data(), row.size(), table.data()), c.mapped);
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(row[i], i < c.mapped ? mappedByRule(before[i], table) : before[i]) << "pixel " << i;
    }
}

}  // namespace
}  // namespace ardel::colour
