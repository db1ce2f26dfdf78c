// The media, network, keyring, sound and sound-server libraries are opened on first use, not at exec: in a fresh
// process (a re-executed death-test child) each library is absent from /proc/self/maps until a
// first call through its forwarder, and present after it.
#include <alsa/asoundlib.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <pulse/simple.h>

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "tests/app/shell/FirstCallMapping.h"

namespace ardel {
namespace {

struct LazyCase {
    const char* soname;
    void (*firstCall)();
};

// clang-format off
const LazyCase kCases[] = {
    {"libavutil.so.57", [] { av_free(av_malloc(16)); }},
    {"libavcodec.so.59", [] { EXPECT_EQ(avcodec_version() >> 16, unsigned(LIBAVCODEC_VERSION_MAJOR)); }},
    {"libavformat.so.59", [] { avformat_free_context(avformat_alloc_context()); }},
    {"libavfilter.so.8", [] { EXPECT_NE(avfilter_get_by_name("null"), nullptr); }},
    {"libswscale.so.6", [] { sws_freeContext(nullptr); }},
    {"libswresample.so.4", [] { SwrContext* none = nullptr; swr_free(&none); }},
    {"libcurl.so.4", [] { curl_slist_free_all(curl_slist_append(nullptr, "Accept: */*")); }},
    {"libsecret-1.so.0", [] { secret_value_unref(secret_value_new("key", -1, "text/plain")); }},
    {"libasound.so.2", [] { EXPECT_GT(snd_pcm_hw_params_sizeof(), 0u); }},
    {"libpulse-simple.so.0", [] {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
        EXPECT_EQ(pa_simple_new("unix:/nonexistent/ardel", "Ardel", PA_STREAM_RECORD, nullptr, "test", &spec, nullptr, nullptr, nullptr), nullptr);
    }},
};
// clang-format on

TEST(LazyLibraries, EachIsMappedFromItsFirstCallOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const LazyCase& c : kCases) {
        SCOPED_TRACE(c.soname);
        EXPECT_EXIT(test::exitWhetherMappedFromFirstCall(c.soname, c.firstCall), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace ardel
