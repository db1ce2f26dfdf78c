// The check texts as the log and the splash show them, the disk check on a real folder with
// the free space through a seam, and the free space itself against Python's statvfs.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/base/Language.h"
#include "app/shell/StartupChecks.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

// Binary unit, although the texts under test say "GB": 2 * kGiB is the limit the rows below probe
// from both sides.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// One table row: `result` is already computed when the table is built, so the loop only compares.
// `what` serves as the failure label.
struct Row {
    const char* what;
    CheckResult result;
    bool ok;
    const char* detail;
};

// The pass or fail is decided on bytes, not on the rounded text: 2 GiB minus one byte prints as
// "2.0 GB free" and still fails, while exactly 2 GiB passes and drops the decimal. In kGiB * 3 / 2
// the product comes first; 3 / 2 alone would be the integer 1.
TEST(StartupCheckTexts, EachCheckReportsItsDetail) {
    // clang-format off
    const Row rows[] = {
        {"1.5 GiB free",            freeSpaceCheck(kGiB * 3 / 2),                   false, "1.5 GB free"},
        {"just under 2 GiB",        freeSpaceCheck(2 * kGiB - 1),                   false, "2.0 GB free"},
        {"exactly 2 GiB",           freeSpaceCheck(2 * kGiB),                       true,  "2 GB free"},
        {"nothing free",            freeSpaceCheck(0),                              false, "0.0 GB free"},
        {"GPU with a device",       gpuCheck(true, "llvmpipe", "OpenGL"),           true,  "llvmpipe"},
        {"GPU without a name",      gpuCheck(true, "", "OpenGL"),                   true,  "OpenGL"},
        {"no GPU",                  gpuCheck(false, "", "OpenGL"),                  false, "none, drawing on CPU"},
        {"movies written",          videoEngineCheck(true),                         true,  "decode and encode"},
        {"no movie writer",         videoEngineCheck(false),                        false, "no export"},
        {"device at a rate",        audioDeviceCheck(true, "Speakers @ 48000 Hz"),  true,  "Speakers"},
        {"cut at the first",        audioDeviceCheck(true, "A @ B @ C"),            true,  "A"},
        {"an at sign alone",        audioDeviceCheck(true, "pipe@host"),            true,  "pipe@host"},
        {"no device",               audioDeviceCheck(false, "Speakers @ 48 kHz"),   false, "none, silent playback"},
        {"no files",                mediaCheck(0),                                  true,  ""},
        {"three files",             mediaCheck(3),                                  true,  "3 files"},
        {"an autosave, no files",   recoveryCheck(1, 0),                            false, "autosave found"},
        {"an autosave with files",  recoveryCheck(2, 1),                            true,  ""},
        {"no autosave",             recoveryCheck(0, 0),                            true,  ""},
        {"MCP off",                 mcpCheck(false, "http://127.0.0.1:47800/mcp"),  true,  "off"},
        {"MCP on, no endpoint",     mcpCheck(true, ""),                             false, "failed to start"},
        {"MCP endpoint",            mcpCheck(true, "http://127.0.0.1:47801/mcp"),   true,  "port 47801"},
        {"endpoint without a path", mcpCheck(true, "http://127.0.0.1:5000"),        true,  "port 5000"},
        {"endpoint without colon",  mcpCheck(true, "local"),                        true,  "local"},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Without the label a failure would name only this shared line, not the row that caused
        // it.
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.result.ok, row.ok);
        EXPECT_EQ(row.result.detail.toStdString(), row.detail);
    }
}

// Milliseconds are rounded to the nearest whole number, 12.4 to 12 and 0.6 to 1. A result with an
// empty detail, as the default one for Preferences, leaves out the " - " part altogether.
TEST(StartupCheckTexts, LogLinesAndSplashTexts) {
    EXPECT_EQ(checkLogLine("Disk", freeSpaceCheck(kGiB * 3 / 2), 12.4),
              "Startup check 'Disk': WARNING - 1.5 GB free (12 ms)");
    EXPECT_EQ(checkLogLine("Preferences", {}, 0.6), "Startup check 'Preferences': ok (1 ms)");
    EXPECT_EQ(checkLogLine("MCP server", mcpCheck(true, "http://127.0.0.1:9/mcp"), 3),
              "Startup check 'MCP server': ok - port 9 (3 ms)");

    // The log stays English; the splash speaks the user's language.
    setLanguage(Language::Turkish);
    // The results must be made while Turkish is set. They are read after the switch back to
    // English and still give Turkish splash texts, so a result fixes both of its texts when it is
    // made, not when it is shown.
    const CheckResult low = freeSpaceCheck(kGiB * 3 / 2);
    const CheckResult writer = videoEngineCheck(false);
    const CheckResult files = mediaCheck(2);
    const CheckResult device = audioDeviceCheck(true, "Speakers @ 48000 Hz");
    // The language is shared by the whole process, so it is put back here; later tests compare
    // English texts.
    setLanguage(Language::English);
    EXPECT_EQ(low.detail.toStdString(), "1.5 GB free");
    EXPECT_EQ(splashDetail(low).toStdString(), "1.5 GB boş");
    EXPECT_EQ(writer.detail.toStdString(), "no export");
    EXPECT_EQ(splashDetail(writer).toStdString(), "dışa aktarma yok");
    // The count stays and only the noun changes, so "2 files" becomes "2 dosya".
    EXPECT_EQ(splashDetail(files).toStdString(), "2 dosya");
    EXPECT_EQ(splashDetail(device).toStdString(), "Speakers");  // a name is not translated
}

// Runs diskCheck on a folder inside a temporary directory. The free space comes from the caller,
// so a test chooses between plenty, too little and unknown without depending on the real disk.
class DiskCheck : public ::testing::Test {
protected:
    // Neither "config" nor "Ardel" exists at first, so the check has to create two levels unless a
    // test puts something there beforehand.
    std::filesystem::path folder() const { return dir.path() / "config" / "Ardel"; }
    CheckResult check(std::optional<std::uint64_t> free) {
        // The lambda stands in for the free-space query and notes the path it was asked about. It
        // runs inside diskCheck, so capturing the parameter by reference is fine.
        return diskCheck(morvel::File(folder().string()), [&](const morvel::File& asked) {
            askedFor = asked.getFullPathName().toStdString();
            return free;
        });
    }

    test::TempDir dir;
    // Stays empty until the space query is reached, which lets the failure tests prove that an
    // unwritable folder ends the check earlier.
    std::string askedFor;
};

TEST_F(DiskCheck, MakesTheFolderWritesAndRemovesTheTestFileThenAsksForSpace) {
    const CheckResult low = check(kGiB * 3 / 2);
    EXPECT_TRUE(std::filesystem::is_directory(folder()));
    EXPECT_EQ(askedFor, folder().string());
    EXPECT_FALSE(low.ok);
    EXPECT_EQ(low.detail.toStdString(), "1.5 GB free");
    // The write test leaves nothing behind, even when the check ends in a warning about space.
    EXPECT_TRUE(test::filesIn(folder()).empty());

    // This second run finds the folder already there, which must count as success too.
    EXPECT_TRUE(check(2 * kGiB).ok);
    // An unknown amount of free space is no reason to warn: the check passes with an empty detail.
    const CheckResult unknown = check(std::nullopt);
    EXPECT_TRUE(unknown.ok);
    EXPECT_TRUE(unknown.detail.isEmpty());
}

// The link has the name of the check's own test file and points at a file with content. Opening
// that name for writing in the ordinary way would follow the link and overwrite the target.
TEST_F(DiskCheck, NeverWritesThroughALinkInTheTestFilesPlace) {
    std::filesystem::create_directories(folder());
    const std::filesystem::path target = dir.path() / "precious.txt";
    test::writeFile(target, "keep me");
    std::filesystem::create_symlink(target, folder() / ".write-test");

    EXPECT_TRUE(check(4 * kGiB).ok);
    EXPECT_EQ(test::readFile(target), "keep me");
    // symlink_status looks at the link itself. A plain exists() follows links, so it would also
    // report a dangling link as absent.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder() / ".write-test")));
}

TEST_F(DiskCheck, AFolderThatCannotBeMadeOrATestFileThatCannotBeOpenedWarns) {
    // A regular file named "config" blocks the path, so "config/Ardel" cannot be created.
    test::writeFile(dir.path() / "config", "a file where the folder's parent should be");
    const CheckResult unmade = check(4 * kGiB);
    EXPECT_FALSE(unmade.ok);
    EXPECT_EQ(unmade.detail.toStdString(), "data folder not writable");
    EXPECT_EQ(splashDetail(unmade).toStdString(), "data folder not writable");
    // Space is queried only after the write test succeeds, so the seam has not been called.
    EXPECT_TRUE(askedFor.empty());

    // The blocking file has to go first, or create_directories would fail on the same path.
    std::filesystem::remove(dir.path() / "config");
    std::filesystem::create_directories(folder() / ".write-test");  // taken by a folder
    const CheckResult taken = check(4 * kGiB);
    EXPECT_FALSE(taken.ok);
    EXPECT_EQ(taken.detail.toStdString(), "data folder not writable");
    // The check removes only a test file it made itself; the directory that holds the name stays.
    EXPECT_TRUE(std::filesystem::is_directory(folder() / ".write-test"));
}

TEST_F(DiskCheck, AReadOnlyFolderWarns) {
    // Root is not bound by the permission bits, so the folder would be writable and the expected
    // warning would not come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    // The folder is made first so that only the write can fail: mode 0500 lets the owner list and
    // enter it but not create files in it.
    std::filesystem::create_directories(folder());
    ::chmod(folder().c_str(), 0500);
    const CheckResult readOnly = check(4 * kGiB);
    ::chmod(folder().c_str(), 0700);
    // The mode is already back at 0700 here, so a failed expectation cannot leave behind a folder
    // whose contents the owner is unable to delete.
    EXPECT_FALSE(readOnly.ok);
    EXPECT_EQ(readOnly.detail.toStdString(), "data folder not writable");
    EXPECT_TRUE(askedFor.empty());
}

TEST(FreeSpace, MatchesPythonsStatvfs) {
    test::TempDir dir;
    const std::optional<std::uint64_t> ours = availableBytes(morvel::File(dir.path().string()));
    // f_bavail counts the blocks an ordinary user may take, without those reserved for root, and
    // f_frsize is the size of such a block. Their product is therefore what the program itself
    // could write.
    const test::CommandResult python = test::runPython(
        "import os, sys\ns = os.statvfs(sys.argv[1])\nprint(s.f_bavail * s.f_frsize)", {dir.path().string()});
    ASSERT_TRUE(ours.has_value());
    ASSERT_EQ(python.exitCode, 0) << python.output;
    const double theirs = std::stod(python.output);
    // Other programs write meanwhile: the two readings may differ by what they wrote.
    EXPECT_NEAR(static_cast<double>(*ours), theirs, static_cast<double>(kGiB));
    // A path that does not exist gives no value rather than zero, which freeSpaceCheck would
    // report as a full disk.
    EXPECT_FALSE(availableBytes(morvel::File((dir.path() / "missing").string())).has_value());
}

}  // namespace
}  // namespace ardel
