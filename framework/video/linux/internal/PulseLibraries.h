#pragma once
// The sound server's blocking client library, opened on first use by linux/PulseForwarders.cpp.
// It may be missing: ask opens() before calling any of its functions.
#include "framework/system/linux/LazyLibrary.h"

namespace morvel::video_detail {

extern platform::LazyLibrary pulseSimple;

}  // namespace morvel::video_detail
