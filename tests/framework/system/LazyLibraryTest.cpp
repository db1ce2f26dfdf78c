// A lazily opened library that is missing, or lacks a symbol, is a broken install: the process
// ends with a message naming the library and the symbol. A present one gives the real address.
#include "framework/system/linux/LazyLibrary.h"

#include <alsa/asoundlib.h>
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

// ALSA keeps the old definition of its hardware-parameter getters, which returned the value
// rather than writing it, beside the one its header declares.
TEST(LazyLibrary, AVersionedSymbolIsThatVersionsDefinition) {
    platform::LazyLibrary alsa{"libasound.so.2"};
    constexpr const char* kGetter = "snd_pcm_hw_params_get_channels_min";
    EXPECT_NE(alsa.symbol(kGetter, "ALSA_0.9.0rc4"), alsa.symbol(kGetter, "ALSA_0.9"));

    // The forwarders call the declared form: on the null device's parameters it writes 1.
    snd_pcm_t* pcm = nullptr;
    ASSERT_EQ(snd_pcm_open(&pcm, "null", SND_PCM_STREAM_PLAYBACK, 0), 0);
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    ASSERT_EQ(snd_pcm_hw_params_any(pcm, params), 0);
    unsigned int channels = 0;
    EXPECT_EQ(snd_pcm_hw_params_get_channels_min(params, &channels), 0);
    EXPECT_EQ(channels, 1u);
    snd_pcm_close(pcm);

    EXPECT_DEATH(alsa.symbol("snd_pcm_open", "ALSA_9.9"),
                 "FATAL: cannot use snd_pcm_open@ALSA_9.9 from libasound.so.2");
}

// One the program can do without says so; calling into it anyway is still a broken install.
TEST(LazyLibrary, AMissingLibraryOrSymbolEndsTheProcessNamingBoth) {
    EXPECT_TRUE(platform::LazyLibrary{"libm.so.6"}.opens());
    EXPECT_FALSE(platform::LazyLibrary{"libardel-missing.so.1"}.opens());
    EXPECT_DEATH(platform::LazyLibrary{"libardel-missing.so.1"}.symbol("ardel_open"),
                 "FATAL: cannot use ardel_open from libardel-missing.so.1");
    EXPECT_DEATH(
        [] {
            platform::LazyLibrary missing{"libardel-missing.so.1"};
            if (!missing.opens())
                missing.symbol("ardel_open");
        }(),
        "FATAL: cannot use ardel_open from libardel-missing.so.1: libardel-missing.so.1: cannot open");
    EXPECT_DEATH(platform::LazyLibrary{"libm.so.6"}.symbol("ardel_no_such_function"),
                 "FATAL: cannot use ardel_no_such_function from libm.so.6");
}

}  // namespace
}  // namespace morvel
