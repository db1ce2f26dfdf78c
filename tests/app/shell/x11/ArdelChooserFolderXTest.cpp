// The real `ardel`'s file choosers open in the project's folder, or in the home folder for an
// unsaved project, whatever the program's working folder: a zenity of the test's own on PATH
// writes down the arguments of each panel and cancels it.
#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

struct Chooser {
    const char* keys;
    const char* title;
};

constexpr Chooser kChoosers[] = {{"ctrl+o", "Open Project"}, {"ctrl+shift+s", "Save Project"}};

struct ArdelChooserFolder : ArdelProgramWithWindowManager {
    void SetUp() override {
        ArdelProgramWithWindowManager::SetUp();
        fs::create_directories(fakes);
        test::writeFile(fakes / "zenity",
                        "#!/bin/sh\n{ printf '%s\\n' \"$@\"; echo ---; } >> \"" + calls.string() + "\"\nexit 1\n");
        fs::permissions(fakes / "zenity", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        env.set("PATH", fakes.string() + ":" + (path != nullptr ? path : ""));
    }
    // The folder of the "--filename=" argument of the panel with the title, as written down
    // for its first call; "(none)" when it had none, empty until that panel has run.
    std::string startFolderOf(const std::string& title) const {
        const std::string text = test::readFile(calls);
        const std::size_t at = text.find("--title=" + title + "\n");
        if (at == std::string::npos)
            return {};
        const std::string call = text.substr(at, text.find("---\n", at) - at);
        const std::size_t name = call.find("--filename=");
        if (name == std::string::npos)
            return "(none)";
        const std::string value = call.substr(name + 11, call.find('\n', name) - name - 11);
        return fs::weakly_canonical(value.substr(0, value.rfind('/'))).string();
    }
    // The editor, its main window, and each chooser's start folder, which must be `folder`.
    void expectChoosersIn(const std::vector<std::string>& args, const fs::path& folder) {
        auto editor = std::make_unique<Program>(args, root.path(), true);
        const std::string window = windowNamed("^Ardel - ");
        ASSERT_FALSE(window.empty()) << editor->err();
        ASSERT_TRUE(test::waitUntil([&] { return logHas("Startup check 'Interface'"); }, kDeadline));
        for (const Chooser& c : kChoosers) {
            // A press that comes while the last panel is still closing is refused, as behind any
            // modal panel: it is pressed again until the panel's call is written down.
            std::string found;
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    EXPECT_EQ(test::run({"xdotool", "key", "--window", window, c.keys}).exitCode, 0);
                    return test::waitUntil([&] { return !(found = startFolderOf(c.title)).empty(); },
                                           std::chrono::seconds(2));
                },
                kDeadline))
                << c.title;
            EXPECT_EQ(found, fs::weakly_canonical(folder).string()) << c.title;
        }
        EXPECT_TRUE(editor->running());
    }

    fs::path fakes = root / "fakes", calls = root / "zenity-calls.txt";
};

TEST_F(ArdelChooserFolder, ASavedProjectsChoosersOpenInItsFolder) {
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    fs::rename(project, elsewhere / "project.ardel");
    expectChoosersIn({(elsewhere / "project.ardel").string()}, elsewhere);
}

TEST_F(ArdelChooserFolder, AnUnsavedProjectsChoosersOpenInTheHomeFolder) {
    expectChoosersIn({}, root / "home");
}

}  // namespace
}  // namespace ardel::test::program
