// Proxies: which media get one, read back with ffprobe (H.264 in QuickTime, 960 pixels wide,
// no sound, about 6 Mbit/s), and the job's lifecycle.
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "app/editor/internal/JobRecords.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/JobsTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
namespace fs = std::filesystem;

// "codec width height" of each stream, then the container's format names and the video bit rate.
std::string probe(const std::string& file) {
    // With csv=p=0 the section name is left out, so a stream prints as one line such as
    // "h264,video,960,540".
    return ardel::test::run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,width,height",
                             "-of", "csv=p=0", file})
        .output;
}

double videoBitRate(const std::string& file) {
    const auto out = ardel::test::run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                       "stream=bit_rate", "-of", "csv=p=0", file});
    // Text that is not a number, such as "N/A", becomes 0, which lies far outside the tolerance
    // used below.
    return std::atof(out.output.c_str());
}

std::string formatOf(const std::string& file) {
    return ardel::test::run({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", file})
        .output;
}

class Proxies : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, then with a
        // null editor.
        if (!haveFfmpeg())
            GTEST_SKIP() << "ffmpeg missing";
        ::setenv("ARDEL_CACHE_DIR", dir.path().c_str(), 1);
        editor = headlessEditor();
    }
    void TearDown() override {
        // The editor goes first, while the cache variable is still set and the folder still
        // exists, since a job may be running in it.
        editor.reset();
        ::unsetenv("ARDEL_CACHE_DIR");
    }
    // The error text is dropped; a test that cares checks that the returned id is not 0.
    std::int32_t import(const fs::path& file) {
        morvel::String error;
        return editor->mediaPool.importFile(morvel::String(file.string()), error);
    }
    // The info is dereferenced unchecked, so the id must be one the media pool knows.
    std::string proxyOf(std::int32_t id) { return editor->mediaPool.info(id)->proxy.toStdString(); }

    ardel::test::TempDir dir;
    std::unique_ptr<Editor> editor;
};

TEST_F(Proxies, LargeVideosGetA960PixelH264Copy) {
    // Long enough for the encoder's rate control to settle on the average.
    const std::int32_t hd = import(testMovie(1920, 1080, 4));
    const std::int32_t wide = import(testMovie(1920, 800, 4));
    const std::int32_t small = import(testMovie(960, 540, 1));
    const std::int32_t still =
        import(footage("still.png", {"-f", "lavfi", "-i", "testsrc=s=1920x1080", "-frames:v", "1"}));
    const std::int32_t sound = import(footage("tone.wav", {"-f", "lavfi", "-i", "sine=d=1"}));
    // Copied from the HD movie, which does get a proxy, so that the id and the absent file are all
    // that sets this entry apart.
    MediaInfo missing = *editor->mediaPool.info(hd);
    missing.id = 0;
    missing.path = "/nonexistent/gone.mov";
    const std::int32_t offline = editor->mediaPool.addOffline(missing);
    ASSERT_TRUE(hd && wide && small && still && sound && offline);

    // Media that qualify and media that do not go into one request, together with an id that no
    // import returned: the others must not stop the two large videos.
    editor->createProxies({hd, wide, small, still, sound, offline, 999});
    ASSERT_TRUE(editor->proxyJob);
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_TRUE(editor->modified);

    struct Expected {
        std::int32_t id;
        std::string size;
    };
    // Halving the width from 1920 to 960 halves the height too: 1080 becomes 540 and 800 becomes
    // 400.
    for (const Expected& e : {Expected{hd, "960,540"}, Expected{wide, "960,400"}}) {
        const std::string proxy = proxyOf(e.id);
        const std::string source = fs::path(editor->mediaPool.info(e.id)->path.toStdString()).stem().string();
        EXPECT_EQ(proxy, (dir.path() / "Proxies" / (source + "_" + std::to_string(e.id) + "_Proxy.mov")).string());
        EXPECT_EQ(probe(proxy), "h264,video," + e.size + "\n") << "one video stream, no sound";
        EXPECT_NE(formatOf(proxy).find("mov"), std::string::npos);
        // Accepts 3.5 to 8.5 Mbit/s, as rate control on a short clip hits its target only roughly.
        EXPECT_NEAR(videoBitRate(proxy), 6e6, 2.5e6);
    }
    // The small movie is already 960 pixels wide, the still and the tone are not moving pictures,
    // and the offline entry has no file to read.
    for (const std::int32_t none : {small, still, sound, offline})
        EXPECT_EQ(proxyOf(none), "") << none;
}

TEST_F(Proxies, ASecondRequestWhileOneRunsDoesNothing) {
    const std::int32_t hd = import(testMovie(1920, 1080, 1));
    editor->createProxies({hd});
    // The address identifies the job: the second request must leave this object in place, not
    // start another.
    const Editor::ProxyJob* first = editor->proxyJob.get();
    editor->createProxies({hd});
    EXPECT_EQ(editor->proxyJob.get(), first);
    // Destroyed mid-job: the worker stops and is joined.
    editor.reset();
}

TEST_F(Proxies, AProxyOfTheProjectBeforeIsDropped) {
    const std::int32_t hd = import(testMovie(1920, 1080, 1));
    editor->createProxies({hd});
    // Raising the generation while the job runs imitates a change of project. The job still
    // finishes, but its result must neither reach the media entry nor mark the project as
    // modified.
    ++editor->projectGeneration;
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_EQ(proxyOf(hd), "");
    EXPECT_FALSE(editor->modified);
}

}  // namespace
