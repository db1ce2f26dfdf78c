// libpulse-simple.so.0 (which brings libpulse.so.0), used only by the system sound of screen
// recordings, opened on first use; a machine without it records without that sound.
#include <pulse/simple.h>

#include "framework/video/linux/internal/PulseLibraries.h"

namespace morvel::video_detail {

constinit platform::LazyLibrary pulseSimple{"libpulse-simple.so.0"};

}  // namespace morvel::video_detail

using morvel::video_detail::pulseSimple;

// clang-format off
MORVEL_FORWARD(pulseSimple, pa_simple*, pa_simple_new, (const char* server, const char* name, pa_stream_direction_t dir, const char* dev, const char* streamName, const pa_sample_spec* ss, const pa_channel_map* map, const pa_buffer_attr* attr, int* error), (server, name, dir, dev, streamName, ss, map, attr, error))
MORVEL_FORWARD(pulseSimple, int, pa_simple_read, (pa_simple* s, void* data, size_t bytes, int* error), (s, data, bytes, error))
MORVEL_FORWARD(pulseSimple, pa_usec_t, pa_simple_get_latency, (pa_simple* s, int* error), (s, error))
MORVEL_FORWARD(pulseSimple, void, pa_simple_free, (pa_simple* s), (s))
// clang-format on
