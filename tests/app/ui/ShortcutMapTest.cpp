// The command table and the shortcut map: the documented cases as one table of steps, the
// mended translation of a key without a code, files that Python's json reads back, hostile
// files, and a save on a full file system that keeps the old file.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

#include "app/base/Log.h"
#include "app/ui/ShortcutCommands.h"
#include "app/ui/ShortcutMap.h"
#include "framework/gui/KeyPress.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using morvel::KeyPress;

KeyPress key(const char* text) {
    return KeyPress::createFromDescription(text);
}

std::string translated(const ShortcutMap& map, const KeyPress& press) {
    const std::optional<KeyPress> out = map.translate(press);
    return out ? out->getDescription().toStdString() : "(none)";
}

TEST(ShortcutCommands, TheTable) {
    const auto& table = shortcutCommands();
    ASSERT_EQ(table.size(), kShortcutCommandCount);
    std::set<std::string> ids;
    std::map<std::string, int> perCategory;
    for (const ShortcutCommand& c : table) {
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
        EXPECT_TRUE(key(c.defaultKey).isValid()) << c.id;
        EXPECT_EQ(key(c.defaultKey).getDescription().toStdString(), c.defaultKey) << c.id;
        ++perCategory[shortcutCategory(c.id)];
    }
    EXPECT_EQ(perCategory, (std::map<std::string, int>{{"Playback", 8},
                                                       {"Navigation", 11},
                                                       {"Marking", 8},
                                                       {"Editing", 37},
                                                       {"Tools", 14},
                                                       {"View", 12},
                                                       {"File", 6}}));
    EXPECT_STREQ(table[61].defaultKey, "\\");
    EXPECT_STREQ(table[95].id, "preferences");
    EXPECT_STREQ(shortcutCategory("not a command"), "Editing");
    EXPECT_EQ(shortcutCategories().size(), 7u);
}

// One step of a scripted session on one map: an assignment, or a key to translate, or a look-up.
struct Step {
    enum Kind { assign, translate, keyFor, commandUsing } kind;
    const char* id;  // the command (commandUsing: the one to skip)
    KeyPress press;
    std::string expected;  // assign: the command that lost the key; translate: the key or "(none)"
};

TEST(ShortcutMap, TheSpecifiedCases) {
    const KeyPress cmdK(int('K'), 8 | 16), lowerK(107), cmdLowerE(101, 8);
    const Step steps[] = {
        // A fresh map changes nothing.
        {Step::translate, "", key("cmd + K"), "cmd + K"},
        {Step::translate, "", key("F5"), "F5"},
        {Step::keyFor, "addEdit", {}, "cmd + K"},
        {Step::keyFor, "noSuchCommand", {}, ""},
        // Ctrl+E (cmd here) to Add Edit: Ctrl+E acts as Ctrl+K, Ctrl+K no longer does.
        {Step::assign, "addEdit", key("cmd + E"), ""},
        {Step::keyFor, "addEdit", {}, "cmd + E"},
        {Step::translate, "", cmdLowerE, "cmd + K"},
        {Step::translate, "", cmdK, "(none)"},
        // Set back to its default: no override left.
        {Step::assign, "addEdit", cmdK, ""},
        {Step::translate, "", cmdK, "cmd + K"},
        // I (Mark In's) to Add Marker: Mark In is unbound, I acts as M, M no longer does.
        {Step::assign, "marker", key("I"), "markIn"},
        {Step::keyFor, "markIn", {}, ""},
        {Step::keyFor, "marker", {}, "I"},
        {Step::translate, "", key("I"), "M"},
        {Step::translate, "", key("M"), "(none)"},
        // Lower-case letters from the keyboard match the table's capitals.
        {Step::commandUsing, "", lowerK, "shuttleStop"},
        {Step::commandUsing, "shuttleStop", lowerK, ""},
        {Step::commandUsing, "", KeyPress(int('k'), 16), "addEdit"},
        {Step::assign, "render", lowerK, "shuttleStop"},
        {Step::translate, "", lowerK, "return"},
        {Step::keyFor, "render", {}, "K"},
        // The mend: unbound commands (Shuttle Stop, Mark In) hold empty texts, and a key the
        // platform could not map (code 0) is never their default.
        {Step::translate, "", KeyPress(), ""},
        {Step::translate, "", KeyPress(0, 8), ""},
    };
    ShortcutMap map;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.id) + " " + s.press.getDescription().toStdString());
        switch (s.kind) {
            case Step::assign:
                EXPECT_EQ(map.assign(s.id, s.press).toStdString(), s.expected);
                break;
            case Step::translate:
                EXPECT_EQ(translated(map, s.press), s.expected);
                break;
            case Step::keyFor:
                EXPECT_EQ(map.keyFor(s.id).toStdString(), s.expected);
                break;
            case Step::commandUsing:
                EXPECT_EQ(map.commandUsing(s.press, s.id).toStdString(), s.expected);
                break;
        }
    }
}

TEST(ShortcutMap, AKeyWithoutACodeReachesTheDispatchUnchanged) {
    // Before the mend the empty text of the unbound Render In to Out parsed to code 0 and
    // matched, so a press of an unmappable key became "return".
    ShortcutMap map;
    map.assign("render", KeyPress());
    ASSERT_EQ(map.overrides(), (std::map<std::string, morvel::String>{{"render", ""}}));
    const KeyPress unmapped(0, 0, 0x2603);
    const std::optional<KeyPress> out = map.translate(unmapped);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, unmapped);
    EXPECT_EQ(translated(map, key("return")), "(none)");
}

// Python's json reads the saved files back: only the overrides, in id order, indented by 2.
const char* kReadBack =
    "import json, sys\n"
    "text = open(sys.argv[1], encoding='utf-8').read()\n"
    "pairs = json.loads(text, object_pairs_hook=list)\n"
    "assert text == json.dumps(dict(pairs), indent=2, ensure_ascii=False), text\n"
    "assert [k for k, _ in pairs] == sorted(k for k, _ in pairs), pairs\n"
    "print(';'.join(k + '=' + v for k, v in pairs))\n";

TEST(ShortcutMap, SavedFilesHoldTheOverridesInIdOrder) {
    test::TempDir dir;
    ShortcutMap map;
    map.assign("save", key("cmd + alt + S"));
    map.assign("addEdit", key("cmd + E"));
    map.assign("marker", key("I"));
    map.assign("zoomFit", key("cmd + \\"));
    const morvel::File file((dir / "nested" / "Shortcuts.json").string());
    ASSERT_TRUE(map.save(file));
    const auto read = test::runPython(kReadBack, {file.getFullPathName().toStdString()});
    EXPECT_EQ(read.output, "addEdit=cmd + E;markIn=;marker=I;save=cmd + alt + S;zoomFit=cmd + \\\n") << read.output;
    ShortcutMap again;
    again.load(file);
    EXPECT_EQ(again, map);

    // No overrides: an empty object.
    ASSERT_TRUE(ShortcutMap().save(file));
    EXPECT_EQ(test::readFile(file.getPath()), "{}");
}

TEST(ShortcutMap, WhatAFileHoldsAsWritten) {
    test::TempDir dir;
    const auto path = dir / "Shortcuts.json";
    test::writeFile(path, R"({"addEdit": "Cmd+E", "noSuchCommand": "F2", "render": "", "save": 5})");
    ShortcutMap map;
    map.load(morvel::File(path.string()));
    EXPECT_EQ(map.overrides(), (std::map<std::string, morvel::String>{{"addEdit", "Cmd+E"}, {"render", ""}}));
    EXPECT_EQ(map.keyFor("addEdit").toStdString(), "Cmd+E");
    EXPECT_EQ(translated(map, key("cmd + E")), "cmd + K");
    ASSERT_TRUE(map.save(morvel::File(path.string())));
    const auto read = test::runPython(kReadBack, {path.string()});
    EXPECT_EQ(read.output, "addEdit=Cmd+E;render=\n");

    // Two overrides of one key (only a hand edit makes them): the id sorting first wins.
    test::writeFile(path, R"({"undo": "F2", "copy": "F2"})");
    map.load(morvel::File(path.string()));
    EXPECT_EQ(translated(map, key("F2")), "cmd + C");
}

TEST(ShortcutMap, HostileFilesKeepTheDefaultsLogOneLineAndAreKeptBesideAtTheNextSave) {
    test::TempDir dir;
    const auto logFile = dir / "log.txt";
    log::start(morvel::File(logFile.string()));
    const auto path = dir / "Shortcuts.json";
    struct Case {
        const char* name;
        std::string content;
        std::map<std::string, morvel::String> kept;
        bool whole;  // refused whole: the next save keeps the bytes beside
    };
    const Case cases[] = {
        {"not an object", "[\"addEdit\", \"cmd + E\"]", {}, true},
        {"not JSON", "{\"addEdit\": ", {}, true},
        {"wrong types",
         R"({"addEdit": ["cmd + E"], "save": null, "undo": {"key": "F2"}, "copy": true, "cut": "F3"})",
         {{"cut", "F3"}},
         false},
        {"unknown ids",
         R"({"__proto__": "F2", "addEdit ": "F3", "ADDEDIT": "F4", "paste": "F5"})",
         {{"paste", "F5"}},
         false},
        {"no key",
         R"({"addEdit": "nonsense", "save": "cmd + shift", "undo": "#0", "cut": "alt + ğ", "copy": "F6"})",
         {{"copy", "F6"}},
         false},
        {"10 MB", "{\"addEdit\": \"" + std::string(10 * 1024 * 1024, 'x') + "\"}", {}, true},
        {"not UTF-8", "{\"addEdit\": \"\xff\xfe\"}", {}, false},
    };
    const auto kept = dir / "Shortcuts.json.bak";
    for (const Case& c : cases) {
        test::writeFile(path, c.content);
        const std::string before = test::readFile(logFile);
        ShortcutMap map;
        map.assign("marker", key("F12"));
        map.load(morvel::File(path.string()));
        EXPECT_EQ(map.overrides(), c.kept) << c.name;
        EXPECT_EQ(test::readFile(path), c.content) << c.name;
        const std::string written = test::readFile(logFile).substr(before.size());
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << c.name << ": " << written;
        EXPECT_NE(written.find("Shortcuts"), std::string::npos) << c.name;
        // The next save: a file refused whole is kept beside first, byte for byte.
        std::filesystem::remove(kept);
        map.assign("marker", key("F11"));
        ASSERT_TRUE(map.save(morvel::File(path.string()))) << c.name;
        EXPECT_EQ(std::filesystem::exists(kept), c.whole) << c.name;
        if (c.whole) {
            EXPECT_EQ(test::readFile(kept), c.content) << c.name;
        }
        ShortcutMap again;
        again.load(morvel::File(path.string()));
        EXPECT_EQ(again.keyFor("marker"), "F11") << c.name;
    }
    // A good file and a missing one say nothing.
    const std::string before = test::readFile(logFile);
    test::writeFile(path, R"({"copy": "F6"})");
    ShortcutMap map;
    map.load(morvel::File(path.string()));
    map.load(morvel::File((dir / "missing.json").string()));
    EXPECT_TRUE(map.overrides().empty());
    EXPECT_EQ(test::readFile(logFile), before);
    log::stop();
}

TEST(ShortcutMap, TheFileVariable) {
    ::setenv("ARDEL_SHORTCUTS_FILE", "/somewhere/keys.json", 1);
    EXPECT_EQ(ShortcutMap::file().getFullPathName().toStdString(), "/somewhere/keys.json");
    ::setenv("ARDEL_SHORTCUTS_FILE", "", 1);
    EXPECT_EQ(ShortcutMap::file().getFileName().toStdString(), "Shortcuts.json");
    EXPECT_NE(ShortcutMap::file().getFullPathName().toStdString(), "Shortcuts.json");
    ::unsetenv("ARDEL_SHORTCUTS_FILE");
}

// Runs the work in a child process and returns what it reports ("skip" when it cannot).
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
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child status " + std::to_string(status);
}

TEST(ShortcutMap, ASaveOnAFullFileSystemKeepsTheOldFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    test::TempDir dir;
    const std::string folder = (dir / "full").string();
    std::filesystem::create_directory(folder);
    // In a mount namespace of its own, a 64 KiB tmpfs: the old file, then a filler to the last byte.
    const std::string report = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("skip");
        const morvel::File file(folder + "/Shortcuts.json");
        ShortcutMap old;
        old.assign("addEdit", key("cmd + E"));
        if (!old.save(file))
            return std::string("the old file could not be written");
        const std::string oldBytes = test::readFile(file.getPath());
        {
            std::ofstream filler(folder + "/filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
            }
        }
        ShortcutMap changed;
        for (const ShortcutCommand& c : shortcutCommands())
            changed.assign(c.id, KeyPress());
        const bool saved = changed.save(file);
        const bool kept = test::readFile(file.getPath()) == oldBytes;
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
            ++entries;
        return std::string(saved ? "saved" : "refused") + (kept ? " | kept" : " | changed") + " | " +
               std::to_string(entries) + " files";
    });
    if (report == "skip")
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report, "refused | kept | 2 files");
}

}  // namespace
}  // namespace ardel
