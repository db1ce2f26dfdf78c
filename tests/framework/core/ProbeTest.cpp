#include <gtest/gtest.h>
#include "tests/support/TestSupport.h"
int morvelCoreProbe();
TEST(Probe, Works) { EXPECT_EQ(morvelCoreProbe(), 1); auto r = ardel::test::runPython("print(1+1)"); EXPECT_EQ(r.output, "2\n"); }
