// The one file writer: its sibling's name and mode, what a commit gives the target, what a
// drop, a failure or a target that is no regular file leaves behind, another user's file in a
// sticky folder, and the siblings a writer left when it was killed. The cases of other users
// fork a child that drops to uid 65534; they run as root only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "framework/system/File.h"
#include "framework/system/PendingFile.h"
#include "framework/system/TemporaryFile.h"
#include "framework/system/WriteAll.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/TestSupport.h"

namespace morvel {
namespace {

namespace fs = std::filesystem;
namespace test = ardel::test;

std::size_t entries(const fs::path& folder) {
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(PendingFile, SiblingIsPrivateUntilTheCommitGivesTheTargetsMode) {
    test::TempDir dir;
    const fs::path target = dir / "out.wav";
    struct Case {
        bool ownerOnly;
        mode_t committed;
    };
    for (const Case c : {Case{false, 0640}, Case{true, 0600}}) {
        SCOPED_TRACE(c.ownerOnly);
        test::putFile(target, "old");
        fs::permissions(target, fs::perms(0640));
        PendingFile::Options options;
        options.ownerOnly = c.ownerOnly;
        auto pending = PendingFile::beside(test::fileAt(target), options);
        ASSERT_TRUE(pending.succeeded()) << pending.getError().toStdString();
        const fs::path sibling = pending.getValue().file().getPath();
        // Named after the target and this process, its extension last.
        EXPECT_TRUE(std::regex_match(sibling.filename().string(),
                                     std::regex(fmt::format("\\.out\\.{}-[0-9a-f]{{8}}\\.wav", ::getpid()))))
            << sibling;
        EXPECT_EQ(sibling.parent_path(), dir.path());
        EXPECT_EQ(test::modeOf(sibling), 0600u);
        EXPECT_TRUE(pending.getValue().write("new").succeeded());
        EXPECT_EQ(test::readFile(target), "old");
        EXPECT_TRUE(pending.getValue().commit().succeeded());
        EXPECT_EQ(test::readFile(target), "new");
        EXPECT_EQ(test::modeOf(target), c.committed);
        EXPECT_EQ(entries(dir.path()), 1u);
    }
}

TEST(PendingFile, StreamsWriteThroughTheDescriptorAndDroppedFilesGo) {
    test::TempDir dir;
    const fs::path target = dir / "clip.gif";
    {
        auto pending = PendingFile::beside(test::fileAt(target));
        ASSERT_TRUE(pending.succeeded());
        auto stream = pending.getValue().takeStream();
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(stream->write("abcdef", 6));
        EXPECT_TRUE(stream->setPosition(1));
        EXPECT_TRUE(stream->write("B", 1));
        EXPECT_EQ(test::readFile(pending.getValue().file().getPath()), "aBcdef");
    }  // never committed: the pending file removes its sibling
    EXPECT_EQ(entries(dir.path()), 0u);

    fs::path mix;
    {
        auto temporary = PendingFile::temporary("mix-", ".wav");
        ASSERT_TRUE(temporary.succeeded());
        mix = temporary.getValue().file().getPath();
        EXPECT_TRUE(std::regex_match(mix.filename().string(), std::regex("mix-[0-9a-f]{16}\\.wav"))) << mix;
        EXPECT_EQ(mix.parent_path(), fs::path(File::getSpecialLocation(File::temp).getPath()));
        EXPECT_EQ(test::modeOf(mix), 0600u);
        EXPECT_FALSE(temporary.getValue().commit().succeeded());  // it has no target
    }
    EXPECT_FALSE(fs::exists(mix));
}

TEST(PendingFile, FailuresLeaveTheTargetAndNoSibling) {
    test::TempDir dir;
    // A target that became a folder meanwhile: the commit fails and the sibling goes.
    const fs::path target = dir / "project.ardel";
    auto pending = PendingFile::beside(test::fileAt(target));
    ASSERT_TRUE(pending.succeeded());
    fs::create_directory(target);
    EXPECT_EQ(pending.getValue().commit().getError().toStdString(), "not a regular file");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(entries(dir.path()), 1u);
    // A folder that is not there.
    EXPECT_FALSE(PendingFile::beside(test::fileAt(dir / "missing" / "x.wav")).succeeded());
    // writeAll reports a descriptor that takes nothing.
    EXPECT_FALSE(writeAll(-1, "x"));
    EXPECT_EQ(errno, EBADF);
}

constexpr uid_t kOtherUser = 65534;

std::string outcomeText(const File::Outcome& outcome) {
    return outcome ? "ok" : outcome.getErrorMessage().toStdString();
}

// What the function gives, run in a child process; the child's exit code instead when it
// ends another way.
std::string inChild(const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const std::string text = work();
        const bool written = ::write(fds[1], text.data(), text.size()) == ssize_t(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : fmt::format("child status {}", status);
}

std::string asOtherUser(const std::function<std::string()>& work) {
    return inChild([&] {
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            return std::string("no other user");
        return work();
    });
}

// A folder that every user may write to and only an entry's owner may rename over (/tmp's
// rules), below a scratch folder everyone may enter.
fs::path stickyFolder(const test::TempDir& dir) {
    fs::permissions(dir.path(), fs::perms(0755));
    const fs::path folder = dir / "shared";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(01777));
    return folder;
}

// Waits for the file a child makes once it is ready (30 s at most, a guard against a hang).
bool appears(const fs::path& path) {
    for (int i = 0; i < 3000 && !fs::exists(path); ++i)
        ::usleep(10000);
    return fs::exists(path);
}

std::set<std::string> hiddenNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.')
            names.insert(entry.path().filename().string());
    return names;
}

TEST(PendingFile, AnotherUsersFileInAStickyFolderIsRewrittenInPlace) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hold a file that another user saves";
    test::TempDir dir;
    const fs::path target = stickyFolder(dir) / "shared.ardel";
    test::putFile(target, "root's project");
    fs::permissions(target, fs::perms(0666));
    const std::string saved(5000, 'n');

    EXPECT_EQ(asOtherUser([&] { return outcomeText(test::fileAt(target).replaceWithText(saved)); }), "ok");
    EXPECT_EQ(test::readFile(target), saved);
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);  // still root's file, with its mode
    EXPECT_EQ(status.st_mode & 07777, 0666u);
    EXPECT_TRUE(hiddenNames(target.parent_path()).empty());
}

TEST(PendingFile, InPlaceWithoutRoomForTheWholeFileRefusesAndKeepsIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    test::TempDir dir;
    const fs::path folder = stickyFolder(dir);
    const fs::path target = folder / "shared.ardel";
    // In a mount namespace of its own: 16 pages, 5 taken by the old file, 10 by the new one
    // beside it, so that the new one no longer fits in the old one's place.
    const std::string report = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=1777") != 0)
            return std::string("skip");
        const std::string old(20 * 1024, 'o');
        test::putFile(target, old);
        fs::permissions(target, fs::perms(0666));
        const std::string outcome =
            asOtherUser([&] { return outcomeText(test::fileAt(target).replaceWithText(std::string(40 * 1024, 'n'))); });
        const bool kept = test::readFile(target) == old;
        return fmt::format("{} | {} | {} hidden", outcome, kept ? "kept" : "changed", hiddenNames(folder).size());
    });
    if (report == "skip")
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report, std::error_code(ENOSPC, std::generic_category()).message() + " | kept | 0 hidden");
}

TEST(PendingFile, TargetsThatAreNotRegularFilesAreRefused) {
    test::TempDir dir;
    const fs::path pipe = dir / "pipe.ardel";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, dir / "to-pipe.ardel");
    std::vector<fs::path> targets = {pipe, dir / "to-pipe.ardel"};
    // A device node of its own (the null device's numbers), where one may be made.
    if (::mknod((dir / "device.ardel").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
        targets.push_back(dir / "device.ardel");
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.filename().string());
        EXPECT_EQ(outcomeText(test::fileAt(target).replaceWithText("project")), "not a regular file");
        EXPECT_TRUE(fs::is_symlink(target) || !fs::is_regular_file(fs::symlink_status(target)));
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(hiddenNames(dir.path()).empty());
}

TEST(PendingFile, TheNextSaveInAFolderRemovesWhatAKilledWriterLeft) {
    test::TempDir dir;
    const fs::path target = dir / "project.ardel";
    test::putFile(target, "v1");
    // A writer still at work keeps its sibling.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t live = ::fork();
    if (live == 0) {
        ::close(gate[1]);
        TemporaryFile sibling(test::fileAt(target));
        (void)sibling.getFile().appendText("in progress");
        ::close(::open((dir / "live-ready").c_str(), O_WRONLY | O_CREAT, 0600));
        char byte;
        (void)::read(gate[0], &byte, 1);
        ::_exit(0);
    }
    ::close(gate[0]);
    ASSERT_TRUE(appears(dir / "live-ready"));
    const std::set<std::string> ofTheLiving = hiddenNames(dir.path());
    // A writer killed while its sibling was half written: it never cleans up.
    const pid_t dead = ::fork();
    if (dead == 0) {
        TemporaryFile sibling(test::fileAt(target));
        (void)sibling.getFile().appendText("partial");
        ::_exit(0);
    }
    ::waitpid(dead, nullptr, 0);
    std::set<std::string> leftByTheDead = hiddenNames(dir.path());
    for (const std::string& name : ofTheLiving)
        leftByTheDead.erase(name);
    ASSERT_EQ(leftByTheDead.size(), 1u);
    // Names like a dead writer's but not this user's, or no sibling's: left alone.
    const std::string unlike = ".project.notapid-1a2b3c4d.ardel";
    test::putFile(dir / unlike, "the user's own");
    std::set<std::string> others = {unlike};
    if (::geteuid() == 0) {
        const std::string foreign = fmt::format(".project.{}-0badf00d.ardel", dead);
        test::putFile(dir / foreign, "another user's");
        ASSERT_EQ(::chown((dir / foreign).c_str(), kOtherUser, kOtherUser), 0);
        others.insert(foreign);
    }
    const std::set<std::string> before = hiddenNames(dir.path());

    EXPECT_TRUE(test::fileAt(target).replaceWithText("v2"));
    EXPECT_EQ(test::readFile(target), "v2");
    std::set<std::string> expected;
    for (const std::string& name : before)
        if (!leftByTheDead.count(name))
            expected.insert(name);
    EXPECT_EQ(hiddenNames(dir.path()), expected);
    for (const std::string& name : others)
        EXPECT_TRUE(expected.count(name)) << name;
    ::close(gate[1]);
    ::waitpid(live, nullptr, 0);
}

}  // namespace
}  // namespace morvel
