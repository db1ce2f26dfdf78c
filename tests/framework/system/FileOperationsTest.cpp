// File status, changes, whole-file input and output, atomic replacement and temporary files,
// on real folders under the temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "framework/system/File.h"
#include "framework/system/TemporaryFile.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/TestSupport.h"

namespace morvel {
namespace {

namespace fs = std::filesystem;
using ardel::test::fileAt;
using ardel::test::modeOf;
using ardel::test::putFile;
using ardel::test::readFile;
using ardel::test::TempDir;

// Entries of a folder whose names begin with "." (hidden siblings left by a replacement).
int hiddenEntries(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.')
            ++count;
    return count;
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(FileOperations, CreateAndDelete) {
    TempDir dir;
    const File file = fileAt(dir / "a" / "b" / "c.txt");
    EXPECT_TRUE(file.create().wasOk());
    EXPECT_TRUE(file.existsAsFile());
    file.appendText("keep");
    EXPECT_TRUE(file.create().wasOk());
    EXPECT_EQ(readFile(dir / "a" / "b" / "c.txt"), "keep");  // never truncated

    const File folder = fileAt(dir / "a");
    auto refused = folder.create();
    EXPECT_TRUE(refused.failed());
    EXPECT_EQ(refused.getErrorMessage(), "cannot create " + folder.getFullPathName());
    // The same failure carried up as a Result.
    const morvel::Result<void>& carried = refused;
    EXPECT_TRUE(carried.failed());
    EXPECT_EQ(carried.getError(), refused.getErrorMessage());

    EXPECT_TRUE(fileAt(dir / "x" / "y" / "z").createDirectory().wasOk());
    EXPECT_TRUE(fileAt(dir / "x" / "y" / "z").createDirectory().wasOk());
    auto underFile = fileAt(dir / "a" / "b" / "c.txt" / "d").createDirectory();
    EXPECT_TRUE(underFile.failed());
    EXPECT_TRUE(underFile.getErrorMessage().isNotEmpty());

    EXPECT_TRUE(fileAt(dir / "missing").deleteFile());
    EXPECT_FALSE(folder.deleteFile());
    EXPECT_TRUE(file.existsAsFile());
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    const File dangling = fileAt(dir / "dangling");
    EXPECT_FALSE(dangling.exists());
    EXPECT_TRUE(dangling.isSymbolicLink());
    EXPECT_TRUE(dangling.deleteFile());
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir / "dangling")));

    EXPECT_TRUE(folder.deleteRecursively());
    EXPECT_FALSE(folder.exists());
    EXPECT_TRUE(folder.deleteRecursively());
    EXPECT_TRUE(File().deleteFile());
}

TEST(FileOperations, StatusQueries) {
    TempDir dir;
    putFile(dir / "f.bin", std::string(1234, 'x'));
    fs::create_symlink(dir / "f.bin", dir / "link");
    const File file = fileAt(dir / "f.bin"), link = fileAt(dir / "link"), folder = fileAt(dir.path());
    EXPECT_EQ(file.getSize(), 1234);
    EXPECT_EQ(link.getSize(), 1234);
    EXPECT_TRUE(link.existsAsFile());
    EXPECT_FALSE(file.isSymbolicLink());
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(folder.getSize(), 0);
    EXPECT_FALSE(File().exists());
    EXPECT_TRUE(fileAt(dir / ".hidden").isHidden());
    EXPECT_FALSE(file.isHidden());

    const Time stamp(1234567890123);
    EXPECT_TRUE(file.setLastModificationTime(stamp));
    EXPECT_EQ(file.getLastModificationTime(), stamp);
    EXPECT_TRUE(file.setLastModificationTime(Time(-1500)));
    EXPECT_EQ(file.getLastModificationTime(), Time(-1500));
    EXPECT_EQ(fileAt(dir / "missing").getLastModificationTime(), Time());

    const uint64_t free = File::getBytesFreeOnVolume(fileAt(dir / "not" / "yet" / "there"));
    auto python = ardel::test::runPython("import os,sys; s=os.statvfs(sys.argv[1]); print(s.f_bavail*s.f_frsize)",
                                         {dir.path().string()});
    ASSERT_EQ(python.exitCode, 0);
    const double expected = std::stod(python.output);
    EXPECT_NEAR(double(free), expected, 256.0 * 1024 * 1024);
    EXPECT_GT(free, 0u);
}

TEST(FileOperations, WriteAccessIsTheSystemsAnswer) {
    TempDir dir;
    EXPECT_FALSE(File().hasWriteAccess());
    EXPECT_TRUE(fileAt(dir / "missing.txt").hasWriteAccess());
    EXPECT_TRUE(fileAt(dir / "missing" / "deeper.txt").hasWriteAccess());

    // Permission bits that grant writing, on a file the system refuses to change.
    putFile(dir / "locked.txt", "x");
    fs::permissions(dir / "locked.txt", fs::perms(0666));
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(ardel::test::run({"chattr", "+i", (dir / "locked.txt").string()}).exitCode, 0);
    else
        fs::permissions(dir / "locked.txt", fs::perms(0444));
    EXPECT_FALSE(fileAt(dir / "locked.txt").hasWriteAccess());
    if (root)
        ardel::test::run({"chattr", "-i", (dir / "locked.txt").string()});
}

TEST(FileOperations, NonexistentChildFiles) {
    TempDir dir;
    const File folder = fileAt(dir.path());
    putFile(dir / "Take.wav", "");
    putFile(dir / "Take (2).wav", "");
    EXPECT_EQ(folder.getNonexistentChildFile("Take", ".wav", true).getFileName(), "Take (3).wav");
    EXPECT_EQ(folder.getNonexistentChildFile("Take", ".wav", false).getFileName(), "Take2.wav");
    EXPECT_EQ(folder.getNonexistentChildFile("New", ".wav", true).getFileName(), "New.wav");
    // A dangling link is taken too: writing "through" it would create its target.
    fs::create_symlink(dir / "elsewhere", dir / "Link.txt");
    EXPECT_EQ(folder.getNonexistentChildFile("Link", ".txt", true).getFileName(), "Link (2).txt");
    // Every numbered candidate names the folder itself: none is free, so no file comes back.
    EXPECT_EQ(folder.getNonexistentChildFile("x", "/..", true), File());
}

TEST(FileOperations, WholeFileInputAndOutput) {
    TempDir dir;
    putFile(dir / "bom.txt",
            "\xEF\xBB\xBF"
            "A");
    putFile(dir / "empty.txt", "");
    putFile(dir / "lines.txt", "a\r\nb\n\nc");
    EXPECT_EQ(fileAt(dir / "bom.txt").loadFileAsString(), String("A"));
    EXPECT_EQ(fileAt(dir / "bom.txt").loadFileAsData()->size(), 4u);
    EXPECT_FALSE(fileAt(dir / "missing").loadFileAsString().has_value());
    EXPECT_FALSE(fileAt(dir.path()).loadFileAsData().has_value());
    // Neither a named pipe without a writer nor an endless device hangs the reader.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(fileAt(dir / "pipe").loadFileAsData().has_value());
    EXPECT_FALSE(File("/dev/zero").loadFileAsData().has_value());
    auto empty = fileAt(dir / "empty.txt").loadFileAsString();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(fileAt(dir / "lines.txt").readLines(), (StringArray{"a", "b", "", "c"}));
    EXPECT_TRUE(fileAt(dir / "missing").readLines().isEmpty());

    const File log = fileAt(dir / "logs" / "x.log");
    EXPECT_TRUE(log.appendText("one\n"));
    EXPECT_TRUE(log.appendText("two\n"));
    EXPECT_EQ(readFile(dir / "logs" / "x.log"), "one\ntwo\n");
    EXPECT_FALSE(fileAt(dir.path()).appendText("x"));

    // A size limit is kept without reading: a sparse file of 40 GB is refused at once.
    EXPECT_EQ(fileAt(dir / "lines.txt").loadFileAsData(7)->size(), 7u);
    EXPECT_FALSE(fileAt(dir / "lines.txt").loadFileAsData(6).has_value());
    EXPECT_FALSE(fileAt(dir / "bom.txt").loadFileAsString(3).has_value());
    { std::ofstream sparse(dir / "sparse.bin"); }
    fs::resize_file(dir / "sparse.bin", std::uintmax_t(40) << 30);
    EXPECT_FALSE(fileAt(dir / "sparse.bin").loadFileAsData(std::uint64_t(1) << 30).has_value());

    auto in = fileAt(dir / "lines.txt").createInputStream();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->getTotalLength(), 7);
    EXPECT_EQ(fileAt(dir / "missing").createInputStream(), nullptr);
    {
        auto out = log.createOutputStream();
        ASSERT_NE(out, nullptr);
        out->write("three\n", 6);
    }
    EXPECT_EQ(readFile(dir / "logs" / "x.log"), "one\ntwo\nthree\n");
}

TEST(FileOperations, ReplacementKeepsModeAndLeavesNoSibling) {
    TempDir dir;
    ScopedUmask mask(022);
    const File fresh = fileAt(dir / "new" / "settings.json");
    EXPECT_TRUE(fresh.replaceWithText("{}"));
    EXPECT_EQ(readFile(dir / "new" / "settings.json"), "{}");
    EXPECT_EQ(modeOf(dir / "new" / "settings.json"), 0644u);

    putFile(dir / "secret.json", "old");
    fs::permissions(dir / "secret.json", fs::perms(0600));
    const File secret = fileAt(dir / "secret.json");
    EXPECT_TRUE(secret.replaceWithText("{\"apiKey\":\"k\"}"));
    EXPECT_EQ(readFile(dir / "secret.json"), "{\"apiKey\":\"k\"}");
    EXPECT_EQ(modeOf(dir / "secret.json"), 0600u);
    EXPECT_TRUE(secret.replaceWithData("", 0));
    EXPECT_EQ(secret.getSize(), 0);

    // A non-empty folder cannot be replaced by a file: failure, and the sibling is gone.
    putFile(dir / "folder" / "inside.txt", "x");
    EXPECT_FALSE(fileAt(dir / "folder").replaceWithText("data"));
    EXPECT_EQ(readFile(dir / "folder" / "inside.txt"), "x");
    EXPECT_EQ(hiddenEntries(dir.path()), 0);
    EXPECT_EQ(hiddenEntries(dir / "new"), 0);
}

TEST(FileOperations, ReplacementThroughLinksReplacesWhatTheyName) {
    TempDir dir;
    // work is a link to real/work; inside it, p.json links to ../shared/p.json, which the
    // system reads from real/work, so it names real/shared/p.json.
    putFile(dir / "real" / "shared" / "p.json", "old");
    fs::create_directories(dir / "real" / "work");
    fs::create_directory_symlink(dir / "real" / "work", dir / "work");
    fs::create_symlink("../shared/p.json", dir / "work" / "p.json");
    // chain.json -> work/p.json -> ../shared/p.json, and an absolute link beside them.
    fs::create_symlink("work/p.json", dir / "chain.json");
    fs::create_symlink(dir / "real" / "shared" / "p.json", dir / "absolute.json");
    struct Case {
        fs::path through;
        std::string text;
    };
    for (const Case& c : {Case{dir / "work" / "p.json", "relative"}, Case{dir / "chain.json", "chain"},
                          Case{dir / "absolute.json", "absolute"}}) {
        const File::Outcome replaced = fileAt(c.through).replaceWithText(c.text);
        EXPECT_TRUE(replaced) << c.through << ": " << replaced.getErrorMessage().toStdString();
        EXPECT_TRUE(fs::is_symlink(c.through)) << c.through;
        EXPECT_EQ(readFile(dir / "real" / "shared" / "p.json"), c.text);
    }
    EXPECT_EQ(hiddenEntries(dir / "real" / "shared"), 0);
    EXPECT_EQ(hiddenEntries(dir / "real" / "work"), 0);

    // A link to a file not there yet makes it; a loop of links fails with the system's text.
    fs::create_symlink("real/shared/new.json", dir / "new.json");
    EXPECT_TRUE(fileAt(dir / "new.json").replaceWithText("made"));
    EXPECT_EQ(readFile(dir / "real" / "shared" / "new.json"), "made");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    EXPECT_EQ(fileAt(dir / "loop-a").replaceWithText("x").getErrorMessage(),
              std::error_code(ELOOP, std::generic_category()).message());
}

TEST(FileOperations, ReplacementRefusesFilesThatMayNotBeWritten) {
    TempDir dir;
    putFile(dir / "read-only.json", "keep");
    fs::permissions(dir / "read-only.json", fs::perms(0444));
    const File::Outcome refused = fileAt(dir / "read-only.json").replaceWithText("lost");
    EXPECT_EQ(refused.getErrorMessage(), std::error_code(EACCES, std::generic_category()).message());
    EXPECT_EQ(readFile(dir / "read-only.json"), "keep");
    EXPECT_EQ(modeOf(dir / "read-only.json"), 0444u);
    EXPECT_EQ(hiddenEntries(dir.path()), 0);
    // Writable by its owner only is still writable.
    fs::permissions(dir / "read-only.json", fs::perms(0600));
    EXPECT_TRUE(fileAt(dir / "read-only.json").replaceWithText("new"));
    EXPECT_EQ(readFile(dir / "read-only.json"), "new");
}

TEST(FileOperations, AtomicReplacementUnderAConcurrentReader) {
    TempDir dir;
    const File target = fileAt(dir / "project.ardel");
    constexpr size_t kSize = 64 * 1024;
    constexpr int kVersions = 150;
    ASSERT_TRUE(target.replaceWithText(std::string(kSize, 'a')));

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            auto bytes = target.loadFileAsData();
            if (!bytes) {
                ++torn;  // the target must exist at every moment
                continue;
            }
            ++reads;
            const uint8_t first = bytes->empty() ? 0 : (*bytes)[0];
            bool whole = bytes->size() == kSize;
            for (size_t i = 0; whole && i < bytes->size(); ++i)
                whole = (*bytes)[i] == first;
            if (!whole)
                ++torn;
        }
    });
    for (int version = 1; version <= kVersions; ++version)
        ASSERT_TRUE(target.replaceWithText(std::string(kSize, char('a' + version % 26))));
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(hiddenEntries(dir.path()), 0);
}

TEST(FileOperations, TemporaryFiles) {
    TempDir dir;
    File plain;
    {
        TemporaryFile temporary(".wav");
        plain = temporary.getFile();
        const std::string name = plain.getFileName().toStdString();
        ASSERT_EQ(name.size(), 7u + 16u + 4u);
        EXPECT_EQ(name.substr(0, 7), "morvel_");
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 7), 23u);
        EXPECT_EQ(plain.getParentDirectory(), File::getSpecialLocation(File::temp));
        EXPECT_TRUE(plain.existsAsFile());  // created at once, for the owner only
        EXPECT_EQ(modeOf(plain.getPath()), 0600u);
        EXPECT_FALSE(temporary.overwriteTargetFileWithTemporary());
    }
    EXPECT_FALSE(plain.exists());

    const File target = fileAt(dir / "project.ardel");
    {
        TemporaryFile sibling(target);
        const std::string name = sibling.getFile().getFileName().toStdString();
        EXPECT_TRUE(
            std::regex_match(name, std::regex(fmt::format("\\.project\\.{}-[0-9a-f]{{8}}\\.ardel", ::getpid()))))
            << name;
        EXPECT_EQ(sibling.getFile().getParentDirectory(), target.getParentDirectory());
        EXPECT_TRUE(sibling.getFile().appendText("saved"));
        EXPECT_TRUE(sibling.overwriteTargetFileWithTemporary());
    }
    EXPECT_EQ(readFile(dir / "project.ardel"), "saved");
    EXPECT_EQ(hiddenEntries(dir.path()), 0);

    const File name = File::createTempFile(".txt");
    EXPECT_FALSE(name.exists());
    EXPECT_TRUE(name.getFileName().endsWith(".txt"));
}

}  // namespace
}  // namespace morvel
