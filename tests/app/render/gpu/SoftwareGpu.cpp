// The GPU compositor's tests run on CI's llvmpipe, which the application counts as no GPU: the
// switch lets it count here, before any test probes the device. A value the environment
// already gives (a test's child run with "0") stands.
#include <cstdlib>

#include "framework/metal/Device.h"

namespace {
const int kSoftwareGpuCounts = ::setenv(morvel::metal::kSoftwareGpuVariable, "1", 0);
}  // namespace
