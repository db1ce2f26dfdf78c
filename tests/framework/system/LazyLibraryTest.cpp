// A lazily opened library that is missing, or lacks a symbol, is a broken install: the process
// ends with a message naming the library and the symbol. A present one gives the real address.
#include "framework/system/linux/LazyLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morvel {
namespace {

TEST(LazyLibrary, ResolvesTheRealFunction) {
    platform::LazyLibrary libm{"libm.so.6"};
    const auto real = platform::lazyFunction<double(double)>(libm, "cbrt");
    EXPECT_DOUBLE_EQ(real(27.0), 3.0);
    EXPECT_EQ(platform::lazyFunction<double(double)>(libm, "cbrt"), real);
}

TEST(LazyLibrary, AMissingLibraryOrSymbolEndsTheProcessNamingBoth) {
    EXPECT_DEATH(platform::LazyLibrary{"libardel-missing.so.1"}.symbol("ardel_open"),
                 "FATAL: cannot use ardel_open from libardel-missing.so.1");
    EXPECT_DEATH(platform::LazyLibrary{"libm.so.6"}.symbol("ardel_no_such_function"),
                 "FATAL: cannot use ardel_no_such_function from libm.so.6");
}

}  // namespace
}  // namespace morvel
