/*
 * Checks which files may be mapped, by giving files in a scratch folder different modes, owners
 * and size limits. A table drives the main cases: each file is written, given its mode and perhaps
 * another owner, then mapped, and a mapping that succeeds must hold the bytes written. An empty
 * file, a missing one and a folder follow.
 */
#include "framework/system/MappedFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/framework/system/FileTestSupport.h"

using morvel::MappedFile;

namespace {

std::string bytesOf(const MappedFile& mapped) {
    return {reinterpret_cast<const char*>(mapped.bytes().data()), mapped.bytes().size()};
}

}  // namespace

// Only a file that no one but the administrator can change is mapped; every other file, and
// anything that is no file of 1 to maxBytes bytes, is refused.
TEST(MappedFile, MapsOnlyFilesNoOneButTheAdministratorCanChange) {
    ardel::test::TempDir dir;
    // 13 bytes: the limit of 4 below refuses them, while a limit of exactly 13 still maps them.
    const std::string content = "font bytes \x01\x02";
    struct Case {
        // Also the file's name in the scratch folder, so each row needs its own.
        const char* name;
        mode_t mode;
        bool givenAway;  // owned by another user
        std::int64_t maxBytes;
        bool mapped;
    };
    // Each row changes one thing from the first: the mode, the owner or the limit. A refusal
    // therefore points to that one rule.
    const Case cases[] = {
        {"plain", 0644, false, 1 << 20, true},
        {"read-only", 0444, false, 1 << 20, true},
        {"group-writable", 0664, false, 1 << 20, false},
        {"world-writable", 0646, false, 1 << 20, false},
        {"another user's", 0644, true, 1 << 20, false},
        {"over the limit", 0644, false, 4, false},
        {"at the limit", 0644, false, std::int64_t(content.size()), true},
    };
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the administrator to own and give away files";
    for (const Case& c : cases) {
        const auto path = dir / c.name;
        ardel::test::writeFile(path, content);
        // Set explicitly because the umask would otherwise mask the write bits that the refused
        // rows depend on.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (c.givenAway) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        const auto mapped = MappedFile::mapSystemFile(ardel::test::fileAt(path), c.maxBytes);
        EXPECT_EQ(mapped != nullptr, c.mapped) << c.name;
        if (mapped != nullptr) {
            EXPECT_EQ(bytesOf(*mapped), content) << c.name;
        }
    }
    ardel::test::writeFile(dir / "empty", "");
    EXPECT_EQ(MappedFile::mapSystemFile(ardel::test::fileAt(dir / "empty"), 1 << 20), nullptr);
    EXPECT_EQ(MappedFile::mapSystemFile(ardel::test::fileAt(dir / "missing"), 1 << 20), nullptr);
    EXPECT_EQ(MappedFile::mapSystemFile(ardel::test::fileAt(dir.path()), 1 << 20), nullptr);  // a folder
}
