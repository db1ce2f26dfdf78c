// One change of a source shared by 1,000 Values with a listener each allocates nothing beyond
// the notification's two lists: the copy of the Values and one buffer for their listeners.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/widgets/values/Value.h"
#include "tests/support/FailingAllocator.h"

using namespace morvel;

TEST(ValueAllocation, ASharedChangeAllocatesOnlyItsTwoLists) {
    struct Counter : Value::Listener {
        void valueChanged(Value&) override { ++told; }
        int told = 0;
    };
    Value first(Var(0));
    std::vector<std::unique_ptr<Value>> values;
    std::vector<Counter> counters(1000);
    for (Counter& c : counters) {
        values.push_back(std::make_unique<Value>(first));
        values.back()->addListener(&c);
    }
    for (int i = 1; i <= 3; ++i) {
        const std::size_t before = ardel::test::alloc::allocationCount();
        first.setValue(i);
        EXPECT_EQ(ardel::test::alloc::allocationCount() - before, 2u);
    }
    for (const Counter& c : counters)
        EXPECT_EQ(c.told, 3);
}
