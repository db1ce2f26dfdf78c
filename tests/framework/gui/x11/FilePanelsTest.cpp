// The file panels through a fake zenity first on PATH: the argument list it receives (no
// shell between), the paths it prints (spaces, UTF-8, several), cancelling, no zenity, and
// the modal wait: exposures are handled, input to the windows is dropped.
#include "tests/framework/gui/x11/XTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "framework/gui/Application.h"
#include "framework/system/Logger.h"
#include "tests/support/TestSupport.h"

using namespace morvel;
namespace fs = std::filesystem;

namespace {

template <class Base>
class WithFakeZenity : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        fs::create_directories(dir_ / "bin");
        fs::copy_file(ardel::test::testScript("framework/gui/x11/fake_zenity.py"), dir_ / "bin" / "zenity");
        setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
        setenv("FAKE_ZENITY_LOG", (dir_ / "argv").c_str(), 1);
        answer("", 0);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("FAKE_ZENITY_LOG");
        unsetenv("FAKE_ZENITY_OUT");
        unsetenv("FAKE_ZENITY_EXIT");
        unsetenv("FAKE_ZENITY_WAIT");
        Base::TearDown();
    }
    void answer(const std::string& out, int exitCode) {
        setenv("FAKE_ZENITY_OUT", out.c_str(), 1);
        setenv("FAKE_ZENITY_EXIT", std::to_string(exitCode).c_str(), 1);
    }
    std::vector<std::string> argv() const {
        const std::string text = ardel::test::readFile(dir_ / "argv");
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        out.push_back(text.substr(start));
        return out;
    }

    ardel::test::TempDir dir_;
    std::string oldPath_;
};

using FilePanelsTest = WithFakeZenity<::testing::Test>;
using ModalPanelTest = WithFakeZenity<x11test::XTest>;

const std::vector<FileFilter> kFilters{{"Projects", {"ardel"}},
                                       {"Media | all", {"mov", "wav", "bad ext", "x*"}},
                                       {"", {"png"}},
                                       {"Nothing usable", {"", "a/b"}}};

}  // namespace

TEST_F(FilePanelsTest, ArgumentsOfEachPanel) {
    const std::string title = "Open \"$(touch /tmp/x)\"; rm -rf ~ \xC3\xA7";
    answer("/tmp/a file \xC3\xA7.ardel\n", 0);
    EXPECT_EQ(openFileDialog(title, kFilters, "/home/u/Movies"), fs::path("/tmp/a file \xC3\xA7.ardel"));
    EXPECT_EQ(argv(),
              (std::vector<std::string>{"--file-selection", "--title=" + title, "--filename=/home/u/Movies/",
                                        "--file-filter=Projects | *.ardel", "--file-filter=Media   all | *.mov *.wav",
                                        "--file-filter=*.png | *.png"}));

    answer("/tmp/out.ardel\n", 0);
    EXPECT_EQ(saveFileDialog("Save", {}, "/tmp/", "Untitled \xC3\xA7.ardel"), fs::path("/tmp/out.ardel"));
    EXPECT_EQ(argv(), (std::vector<std::string>{"--file-selection", "--title=Save", "--save", "--confirm-overwrite",
                                                "--filename=/tmp/Untitled \xC3\xA7.ardel"}));

    answer("/a b/c.mov\n/d\xC3\xA7/e.wav\n", 0);
    EXPECT_EQ(openItemsDialog("Import", kFilters, {}, true, false, true),
              (std::vector<fs::path>{"/a b/c.mov", "/d\xC3\xA7/e.wav"}));
    const std::vector<std::string> items = argv();
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[2], "--multiple");
    EXPECT_EQ(items[3], "--separator=\n");

    answer("/media/folder\n", 0);
    EXPECT_EQ(openItemsDialog("Folder", kFilters, "/media", false, true, false),
              (std::vector<fs::path>{"/media/folder"}));
    EXPECT_EQ(argv(),
              (std::vector<std::string>{"--file-selection", "--title=Folder", "--directory", "--filename=/media/"}));

    // Neither files nor folders asked for still chooses files.
    answer("/f\n", 0);
    EXPECT_EQ(openItemsDialog("Any", {}, {}, false, false, false), (std::vector<fs::path>{"/f"}));
    EXPECT_EQ(argv(), (std::vector<std::string>{"--file-selection", "--title=Any"}));
}

TEST_F(FilePanelsTest, CancelledOrMissingGivesNoValue) {
    answer("/tmp/ignored\n", 1);
    EXPECT_FALSE(openFileDialog("Open", {}, {}).has_value());
    EXPECT_FALSE(saveFileDialog("Save", {}, {}, "x").has_value());
    EXPECT_TRUE(openItemsDialog("Open", {}, {}, true, false, true).empty());
    answer("", 0);
    EXPECT_FALSE(openFileDialog("Open", {}, {}).has_value());

    struct Lines : Logger {
        void logMessage(const String& message) override { lines.push_back(message.toStdString()); }
        std::vector<std::string> lines;
    } log;
    Logger::setCurrentLogger(&log);
    setenv("PATH", (dir_ / "nothing-here").c_str(), 1);
    EXPECT_FALSE(openFileDialog("Open", {}, {}).has_value());
    Logger::setCurrentLogger(nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("zenity"), std::string::npos);
}

TEST_F(ModalPanelTest, OnlyExposuresAreHandledWhileThePanelIsUp) {
    struct Recorder : x11::EventTarget {
        void handleEvent(XEvent& e) override {
            types.push_back(e.type);
            exposed = exposed || e.type == Expose;
        }
        std::vector<int> types;
        std::atomic<bool> exposed{false};
    } recorder;
    x11::Display& x = x11::Display::get();
    ::Display* d = x.handle();
    const ::Window w = XCreateSimpleWindow(d, x.root(), 0, 0, 50, 50, 0, 0, 0);
    x.setOwner(w, &recorder);
    XSync(d, False);
    const fs::path done = dir_ / "done";
    setenv("FAKE_ZENITY_WAIT", done.c_str(), 1);
    answer("/chosen\n", 0);
    // Another client sends a key press and an exposure while the panel is up, which stays up
    // until the exposure (and so the key press before it) has been handled.
    std::thread sender([w, &recorder, done] {
        ::Display* other = XOpenDisplay(nullptr);
        XEvent k{};
        k.xkey.type = x11::kKeyPressEvent;
        k.xkey.window = w;
        k.xkey.keycode = 38;
        XSendEvent(other, w, False, NoEventMask, &k);
        XEvent e{};
        e.xexpose.type = Expose;
        e.xexpose.window = w;
        e.xexpose.width = e.xexpose.height = 10;
        XSendEvent(other, w, False, NoEventMask, &e);
        XSync(other, False);
        XCloseDisplay(other);
        EXPECT_TRUE(ardel::test::waitUntil([&] { return recorder.exposed.load(); }));
        ardel::test::writeFile(done, "");
    });
    EXPECT_EQ(openFileDialog("Open", {}, {}), std::filesystem::path("/chosen"));
    sender.join();
    x.dispatchPending();
    EXPECT_EQ(recorder.types, std::vector<int>{Expose});
    x.setOwner(w, nullptr);
}
