// The properties window on a real X server: Copy owns the CLIPBOARD with the report's text
// (read back by xclip), Show in Folder hands the file manager one percent-encoded URI without
// holding the message thread, and the server's picture is the software frame.
#include <gtest/gtest.h>

#include <future>

#include "app/ui/PropertiesView.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

// The report of the host project's movie, its "Copied" note held until the test ends it.
std::unique_ptr<PropertiesView> movieView(Editor& editor, const morvel::String& path) {
    const MediaInfo movie = editor.mediaPool.all().front();
    auto view = std::make_unique<PropertiesView>(movie.name, mediaPropertySections(editor, movie.id), path);
    view->callAfterDelay = [](int, std::function<void()>) {};
    return view;
}

TEST_F(UiTest, CopyPutsTheReportOnTheClipboard) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const auto view = movieView(*editor, editor->mediaPool.all().front().path);
    host->show(*view);
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");

    ASSERT_TRUE(host->click(view->copyButton, {45, 15}));
    ASSERT_TRUE(host->pumpUntil([&] { return view->status == "Copied"; }));
    auto pasted = std::async(std::launch::async, [] { return test::run({"xclip", "-o", "-selection", "clipboard"}); });
    ASSERT_TRUE(host->pumpUntil([&] { return pasted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const test::CommandResult clipboard = pasted.get();
    EXPECT_EQ(clipboard.exitCode, 0);
    EXPECT_EQ(clipboard.output, propertiesText(view->title, view->sections).toStdString());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");  // with the note
}

// A stand-in for gdbus first on PATH writes its arguments, then waits until the test lets it go.
TEST_F(UiTest, ShowInFolderHandsOverOneUriAndReturnsAtOnce) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const test::TempDir& dir = host->scratch();
    test::ScopedEnvironment env;
    env.set("PATH", (dir / "bin").string() + ":/usr/bin:/bin");
    const std::filesystem::path args = dir / "gdbus.args", release = dir / "release";
    test::putFile(dir / "bin" / "gdbus", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                             args.string() + ".part\"\nmv \"" + args.string() + ".part\" \"" +
                                             args.string() + "\"\nn=0\nwhile [ ! -e \"" + release.string() +
                                             "\" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n");
    std::filesystem::permissions(dir / "bin" / "gdbus", std::filesystem::perms(0755));
    const std::filesystem::path file = dir / "-my clip ğ.mov";
    test::writeFile(file, "x");

    const auto view = movieView(*editor, file.string());
    host->show(*view);
    ASSERT_TRUE(host->click(view->showInFolderButton, {65, 15}));
    ASSERT_TRUE(host->pumpUntil([&] { return std::filesystem::exists(args); }));
    // gdbus still waits: the message thread answers the next click all the same.
    ASSERT_TRUE(host->click(view->copyButton, {45, 15}));
    EXPECT_TRUE(host->pumpUntil([&] { return view->status == "Copied"; }));
    test::writeFile(release, "");

    std::vector<std::string> lines;
    std::stringstream text(test::readFile(args));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    const std::string uri = "['file://" + dir.path().string() + "/-my%20clip%20%C4%9F.mov']";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), uri), 1) << test::readFile(args);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), file.string()), 0);
}

}  // namespace
}  // namespace ardel
