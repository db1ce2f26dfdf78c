// The web-address import against a fake download tool (a shell script written per test that
// records its arguments and prints what yt-dlp would), and the HEVC conversion with the real
// ffmpeg, judged by ffprobe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/media/UrlImport.h"
#include "app/media/internal/UrlImportTools.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::urlimport {
namespace {

namespace fs = std::filesystem;
using ardel::test::kPatience;
using ardel::test::readFile;
using ardel::test::TempDir;
using ardel::test::waitUntil;
using ardel::test::writeFile;

// A script standing in for yt-dlp: it writes its arguments, one a line, to args.txt beside it,
// then runs `body`.
fs::path fakeTool(const TempDir& dir, const std::string& body) {
    const fs::path tool = dir / "fake-yt-dlp";
    writeFile(tool, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + (dir / "args.txt").string() +
                        "'\n" + body + "\n");
    fs::permissions(tool, fs::perms(0755));
    return tool;
}

void waitUntilDone(const Download& download) {
    ASSERT_TRUE(waitUntil([&] { return download.done.load(); }));
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    morvel::StringArray split = morvel::StringArray::fromLines(text);
    for (const morvel::String& line : split)
        result.push_back(line.toStdString());
    return result;
}

TEST(UrlImport, AddressTest) {
    struct Case {
        const char* text;
        bool accepted;
    };
    for (const Case& c : {Case{"HTTPS://EXAMPLE.COM/V", true}, Case{"http://a.bc", true}, Case{"http://a.b", false},
                          Case{"https://a.b", true}, Case{"https://a.com/x y", false}, Case{" https://a.com/x", false},
                          Case{"ftp://example.com/v", false}, Case{"file:///etc/passwd", false},
                          Case{"-https://example.com", false}, Case{"javascript://x.com/", false},
                          Case{"https://example.com/a\tb", false}, Case{"https://example.com/\x1b[2J", false},
                          Case{"https://example.com/a\x7f", false}, Case{"https://example.com/\r\n", false}})
        EXPECT_EQ(looksLikeUrl(c.text), c.accepted) << c.text;
    const std::string site = "https://example.com/";
    EXPECT_TRUE(looksLikeUrl(morvel::String(site + std::string(kMaxAddressBytes - site.size(), 'a'))));
    EXPECT_FALSE(looksLikeUrl(morvel::String(site + std::string(kMaxAddressBytes + 1 - site.size(), 'a'))));
    EXPECT_FALSE(looksLikeUrl(morvel::String(site + std::string(1 << 20, 'a'))));
}

TEST(UrlImport, AddressInTheLogHasNoSecretsAndNoLineBreaks) {
    struct Case {
        const char* address;
        const char* logged;
    };
    for (const Case& c :
         {Case{"https://user:secret@example.com/watch?v=abc&sig=XYZ#t=1", "https://example.com/watch?v=&sig=#t=1"},
          Case{"https://example.com/a@b", "https://example.com/a@b"},
          Case{"https://example.com/x\nINFO forged", "https://example.com/x\\x0aINFO forged"},
          Case{"https://a@b@example.com?token", "https://example.com?token"}})
        EXPECT_EQ(addressForLog(c.address), c.logged) << c.address;
}

TEST(UrlImport, ToolSearchNeedsTheExecuteBit) {
    TempDir dir;
    fs::create_directories(dir / "first");
    fs::create_directories(dir / "second");
    writeFile(dir / "first" / "tool", "not a program");
    writeFile(dir / "second" / "tool.exe", "#!/bin/sh\n");
    fs::permissions(dir / "second" / "tool.exe", fs::perms(0755));
    EXPECT_EQ(findTool("tool", {dir / "missing", dir / "first", dir / "second"}),
              morvel::String((dir / "second" / "tool.exe").string()));
    EXPECT_EQ(findTool("tool", {dir / "first"}), "");

    test::ScopedEnvironment env;
    env.set("PATH", (dir / "second").string());
    EXPECT_EQ(toolSearchFolders().front(), dir / "second");
    env.set("ARDEL_YTDLP", "/nowhere/yt-dlp");
    EXPECT_EQ(findYtDlp(), "/nowhere/yt-dlp");  // taken as it is
}

TEST(UrlImport, ArgumentsForEachQualityWithAndWithoutFfmpeg) {
    const std::vector<std::string> common{
        "--newline",
        "--no-playlist",
        "--no-mtime",
        "--progress",
        "--progress-template",
        "download:ARDELPROGRESS %(progress._percent_str)s",
        "--print",
        "video:ARDELTITLE %(title)s",
        "--print",
        "after_move:ARDELFILE %(filepath)s",
    };
    struct Case {
        Quality quality;
        const char* ffmpeg;
        std::vector<std::string> format;
    };
    const Case cases[] = {
        {Quality::best,
         "/opt/tools/ffmpeg",
         {"-f", "bv*[height<=2160]+ba[ext=m4a]/bv*[height<=2160]+ba/b", "-S", "res,fps,vcodec:avc1",
          "--merge-output-format", "mp4", "--ffmpeg-location", "/opt/tools"}},
        {Quality::h264,
         "/opt/tools/ffmpeg",
         {"-f", "bv*[ext=mp4][vcodec^=avc1]+ba[ext=m4a]/bv*[ext=mp4]+ba[ext=m4a]/b[ext=mp4]/bv*+ba/b",
          "--merge-output-format", "mp4", "--ffmpeg-location", "/opt/tools"}},
        {Quality::best, "", {"-f", "b[ext=mp4]/b"}},
        {Quality::h264, "", {"-f", "b[ext=mp4]/b"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path tool = fakeTool(dir, "exit 0");
        const fs::path target = dir / "downloads";
        // An address that looks like an option stays the address: it comes after "--".
        {
            Download download("https://example.com/watch?v=--exec=rm", target, c.quality, {tool.string(), c.ffmpeg});
            waitUntilDone(download);
        }
        std::vector<std::string> expected = common;
        expected.insert(expected.end(), c.format.begin(), c.format.end());
        expected.insert(expected.end(), {"-o", (target / "%(title).80B [%(id)s].%(ext)s").string(), "--",
                                         "https://example.com/watch?v=--exec=rm"});
        EXPECT_EQ(lines(readFile(dir / "args.txt")), expected);
        EXPECT_TRUE(fs::is_directory(target));  // made before the tool runs
    }
}

TEST(UrlImport, OutputLinesGiveProgressTitleAndErrors) {
    TempDir dir;
    // Lines split across writes, CR and CR/LF endings, a second stream whose progress starts
    // again, numbers that cannot be read, and trailing blanks.
    const fs::path tool = fakeTool(dir, R"(printf 'ARDELPROG'; sleep 0.1
printf 'RESS  12.5%%\r\nARDELPROGRESS  60.0%%\rARDELPROGRESS   5.0%%\n'; sleep 0.1
printf 'ARDELPROGRESS no number\nARDELPROGRESS x%%\nARDELPROGRESS -70%%   \n'
printf 'ARDELTITLE A title \t \nERROR: first problem\nsome chatter\nERROR: second\n'
printf 'ARDELPROGRESS 50%%'
exit 3)");
    Download download("https://example.com/v", dir / "out", Quality::h264, {tool.string(), ""});
    waitUntilDone(download);
    // "-70%" counts as 70 %, the largest seen; 5 % does not lower it; the unterminated last
    // line is handled too.
    EXPECT_FLOAT_EQ(download.progress.load(), 0.70f * 0.98f);
    EXPECT_EQ(download.title(), "A title");
    EXPECT_EQ(download.error(), " first problem\n second");
    EXPECT_EQ(download.file(), "");
    EXPECT_FALSE(download.cancel.load());
}

TEST(UrlImport, Outcomes) {
    TempDir dir;
    const fs::path target = dir / "out";
    const fs::path outside = dir / "private.txt";
    writeFile(outside, "the user's own file");
    struct Case {
        std::string body;
        Quality quality;
        std::string file;  // below the target folder, empty for none
        std::string error;
        float progress;
    };
    const Case cases[] = {
        {"mkdir -p '" + target.string() + "'; echo data > '" + (target / "Clip [id].mp4").string() +
             "'; echo 'ARDELPROGRESS 40%'; echo 'ARDELFILE " + (target / "Clip [id].mp4").string() + "'",
         Quality::best, "Clip [id].mp4", "", 1.0f},
        {"exit 7", Quality::h264, "", "yt-dlp stopped (exit code 7).", 0.0f},
        {"echo 'ARDELPROGRESS 150%'; echo 'ARDELFILE " + (target / "gone.mp4").string() + "'", Quality::best, "",
         "yt-dlp stopped (exit code 0).", 0.6f},
        // A title can put any path in the file line: one outside the folder is refused, and the
        // file stays where it is.
        {"echo 'ARDELFILE " + outside.string() + "'", Quality::h264, "",
         "The download tool reported a file outside the download folder.", 0.0f},
        {"mkdir -p '" + target.string() + "'; ln -sf '" + outside.string() + "' '" + (target / "link.mp4").string() +
             "'; echo 'ARDELFILE " + (target / "link.mp4").string() + "'",
         Quality::h264, "", "The download tool reported a file outside the download folder.", 0.0f},
    };
    for (const Case& c : cases) {
        const fs::path tool = fakeTool(dir, c.body);
        Download download("https://example.com/v", target, c.quality, {tool.string(), ""});
        waitUntilDone(download);
        EXPECT_EQ(download.file(), c.file.empty() ? "" : (fs::canonical(target) / c.file).string()) << c.body;
        EXPECT_EQ(download.error(), c.error) << c.body;
        EXPECT_FLOAT_EQ(download.progress.load(), c.progress) << c.body;
    }
    EXPECT_EQ(readFile(outside), "the user's own file");

    const auto failure = [&](const Tools& tools, const char* address) {
        Download download(address, target, Quality::h264, tools);
        waitUntilDone(download);
        EXPECT_EQ(download.file(), "");
        return download.error();
    };
    EXPECT_EQ(failure({"/nowhere/yt-dlp", ""}, "https://example.com/v"), "Could not start /nowhere/yt-dlp");
    EXPECT_EQ(failure({"", ""}, "https://example.com/v"), "yt-dlp was not found.");
    EXPECT_EQ(failure({fakeTool(dir, "exit 0").string(), ""}, "file:///etc/passwd"),
              "Only http and https addresses can be downloaded.");
}

TEST(UrlImport, CancelEndsTheToolAndWhatItStarted) {
    TempDir dir;
    const fs::path helperPid = dir / "helper.pid";
    // Like yt-dlp running ffmpeg: the helper holds the output pipe.
    const fs::path tool =
        fakeTool(dir, "sleep 600 & echo $! > '" + helperPid.string() + "'; echo 'ARDELPROGRESS 10%'; wait");
    auto download =
        std::make_unique<Download>("https://example.com/v", dir / "out", Quality::h264, Tools{tool.string(), ""});
    waitUntil([&] { return download->progress.load() > 0; });
    ASSERT_GT(download->progress.load(), 0);
    const int helper = std::stoi(readFile(helperPid));

    const auto started = std::chrono::steady_clock::now();
    download->cancel.store(true);
    waitUntilDone(*download);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kPatience);  // not the helper's ten minutes
    EXPECT_EQ(download->error(), "Cancelled");
    EXPECT_EQ(download->file(), "");
    download.reset();
    waitUntil([&] {
        const std::string now = readFile("/proc/" + std::to_string(helper) + "/stat");
        return now.empty() || now.find(") Z") != std::string::npos;
    });
    const std::string stat = readFile("/proc/" + std::to_string(helper) + "/stat");
    EXPECT_TRUE(stat.empty() || stat.find(") Z") != std::string::npos) << stat;
}

TEST(UrlImport, ConvertsVp9ToHevcAndDeletesTheOriginal) {
    if (!test::haveProgram("ffmpeg") || !test::haveProgram("ffprobe"))
        GTEST_SKIP() << "ffmpeg is missing";
    TempDir dir;
    const fs::path source = dir / "source.mp4";
    const auto made =
        test::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=1", "-f", "lavfi",
                   "-i", "sine=duration=1", "-c:v", "libvpx-vp9", "-c:a", "aac", "-shortest", source.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const fs::path target = dir / "out";
    const fs::path downloaded = target / "My clip [xyz].mp4";
    const fs::path tool = fakeTool(dir, "mkdir -p '" + target.string() + "'; cp '" + source.string() + "' '" +
                                            downloaded.string() + "'; echo 'ARDELFILE " + downloaded.string() + "'");
    Download download("https://example.com/v", target, Quality::best, {tool.string(), "/usr/bin/ffmpeg"});
    waitUntilDone(download);
    const fs::path converted = fs::canonical(target) / "My clip [xyz] (HEVC).mp4";
    EXPECT_EQ(download.error(), "");
    ASSERT_EQ(download.file(), converted.string());
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_FLOAT_EQ(download.progress.load(), 1.0f);
    EXPECT_FALSE(download.converting.load());
    const auto probe = test::run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,codec_tag_string",
                                  "-of", "csv=p=0", converted.string()});
    EXPECT_EQ(probe.output, "hevc,hvc1\naac,mp4a\n");
}

TEST(UrlImport, CompatibleOrUnprobedDownloadsStayAsTheyAre) {
    if (!test::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is missing";
    TempDir dir;
    const fs::path target = dir / "out";
    const fs::path downloaded = target / "clip.mp4";
    fs::create_directories(target);
    const auto made = test::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                 "testsrc=size=64x64:rate=10:duration=0.5", "-c:v", "libx264", downloaded.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const fs::path tool = fakeTool(dir, "echo 'ARDELFILE " + downloaded.string() + "'");
    // H.264 needs no conversion; ffmpeg without an ffprobe beside it gives no probe at all.
    TempDir lonely;
    fs::create_symlink("/usr/bin/ffmpeg", lonely / "ffmpeg");
    for (const fs::path& ffmpeg : {fs::path("/usr/bin/ffmpeg"), lonely / "ffmpeg"}) {
        Download download("https://example.com/v", target, Quality::best, {tool.string(), ffmpeg.string()});
        waitUntilDone(download);
        EXPECT_EQ(download.file(), fs::canonical(downloaded).string());
        EXPECT_EQ(download.error(), "");
    }
}

}  // namespace
}  // namespace ardel::urlimport
