// The file panels through a fake zenity first on PATH: the argument list it receives (no
// shell between), the paths it prints (spaces, UTF-8, several), cancelling, no zenity, and
// the modal wait: what keeps a window presenting is handled at once, presses are dropped, and
// the rest (releases, focus, client messages) arrives after the panel, in order.
#include "tests/framework/gui/x11/ViewTestSupport.h"

#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "framework/gui/Application.h"
#include "framework/gui/Component.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/KeyPress.h"
#include "framework/system/Logger.h"
#include "framework/system/MessageLoop.h"
#include "tests/framework/system/FileTestSupport.h"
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
        unsetenv("FAKE_ZENITY_SLEEP");
        unsetenv("FAKE_ZENITY_GATE");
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

    // Files and folders without the framework's own chooser installed: zenity's folder panel
    // would grey the files out, so its file panel is used, with the filters, several at once.
    answer("/m/a.mov\n/m/b.wav\n", 0);
    EXPECT_EQ(openItemsDialog("Import", kFilters, {}, true, true, true),
              (std::vector<fs::path>{"/m/a.mov", "/m/b.wav"}));
    EXPECT_EQ(argv(),
              (std::vector<std::string>{"--file-selection", "--title=Import", "--multiple", "--separator=\n",
                                        "--file-filter=Projects | *.ardel", "--file-filter=Media   all | *.mov *.wav",
                                        "--file-filter=*.png | *.png"}));

    // Neither files nor folders asked for still chooses files.
    answer("/f\n", 0);
    EXPECT_EQ(openItemsDialog("Any", {}, {}, false, false, false), (std::vector<fs::path>{"/f"}));
    EXPECT_EQ(argv(), (std::vector<std::string>{"--file-selection", "--title=Any"}));
}

// Files and folders together go to the installed chooser, with the request as asked; every
// other chooser keeps zenity.
TEST_F(FilePanelsTest, FilesAndFoldersTogetherGoToTheInstalledChooser) {
    std::vector<ItemsRequest> asked;
    setItemsChooser([&asked](const ItemsRequest& request, std::function<void(std::vector<fs::path>)> reply) {
        asked.push_back(request);
        reply({"/m/a.mov", "/m/shots"});
        return std::function<void()>();
    });
    answer("/z\n", 0);
    EXPECT_EQ(openItemsDialog("Import", kFilters, "/m", true, true, true),
              (std::vector<fs::path>{"/m/a.mov", "/m/shots"}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Import");
    EXPECT_EQ(asked[0].startFolder, fs::path("/m"));
    EXPECT_EQ(asked[0].filters.size(), kFilters.size());
    EXPECT_TRUE(asked[0].multiple);
    EXPECT_EQ(openItemsDialog("Files", kFilters, {}, true, false, true), (std::vector<fs::path>{"/z"}));
    EXPECT_EQ(openItemsDialog("Folder", kFilters, {}, false, true, false), (std::vector<fs::path>{"/z"}));
    EXPECT_EQ(openFileDialog("Open", kFilters, {}), fs::path("/z"));
    EXPECT_EQ(asked.size(), 1u);
    setItemsChooser(nullptr);
}

// zenity keeps a typed name as it is: the save panel adds the first filter's first extension
// to a name without one, and only to such a name.
TEST_F(FilePanelsTest, ASavedNameWithoutExtensionGetsTheFirstFilters) {
    const std::vector<FileFilter> png{{"PNG", {"png", "apng"}}, {"JPEG", {"jpg"}}};
    const struct {
        std::string chosen;
        std::vector<FileFilter> filters;
        std::string expected;
    } cases[] = {
        {"/tmp/frame", png, "/tmp/frame.png"},           {"/tmp/frame.jpg", png, "/tmp/frame.jpg"},
        {"/tmp/a.b/frame", png, "/tmp/a.b/frame.png"},   {"/tmp/frame", {}, "/tmp/frame"},
        {"/tmp/frame", {{"Odd", {"x*"}}}, "/tmp/frame"},
    };
    for (const auto& c : cases) {
        answer(c.chosen + "\n", 0);
        EXPECT_EQ(saveFileDialog("Save", c.filters, {}, "x"), fs::path(c.expected)) << c.chosen;
    }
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

// The panel waits in the message loop: a call posted before it runs while it is up (here it
// opens the fake's gate, which closes the panel with its answer).
TEST_F(FilePanelsTest, PostedCallsRunWhileThePanelIsUp) {
    const fs::path gate = dir_ / "gate";
    setenv("FAKE_ZENITY_GATE", gate.c_str(), 1);
    answer("/chosen\n", 0);
    bool inPanel = false, ranInPanel = false;
    MessageLoop::getInstance().callAsync([&] {
        ranInPanel = inPanel;
        ardel::test::writeFile(gate, "");
    });
    inPanel = true;
    EXPECT_EQ(openFileDialog("Open", {}, {}), fs::path("/chosen"));
    inPanel = false;
    MessageLoop::getInstance().dispatchPending();
    EXPECT_TRUE(ranInPanel);
}

TEST_F(ModalPanelTest, WhatThePanelHoldsBackArrivesAfterIt) {
    // What another client sends while the panel is up, in this order; an Expose comes last.
    const std::vector<int> sent = {x11::kKeyPressEvent, ButtonPress,   MotionNotify,    x11::kKeyReleaseEvent,
                                   ButtonRelease,       FocusOut,      FocusIn,         EnterNotify,
                                   LeaveNotify,         ClientMessage, ConfigureNotify, Expose};
    struct Recorder : x11::EventTarget {
        void handleEvent(XEvent& e) override {
            (inPanel ? during : after).push_back(e.type);
            if (e.type == Expose)  // the last one sent: all before it have been read
                ardel::test::writeFile(gate, "");
        }
        bool inPanel = false;
        fs::path gate;
        std::vector<int> during, after;
    } recorder;
    recorder.gate = dir_ / "gate";
    setenv("FAKE_ZENITY_GATE", recorder.gate.c_str(), 1);
    x11::Display& x = x11::Display::get();
    ::Display* d = x.handle();
    const ::Window w = XCreateSimpleWindow(d, x.root(), 0, 0, 50, 50, 0, 0, 0);
    x.setOwner(w, &recorder);
    XSync(d, False);
    answer("/chosen\n", 0);
    std::thread sender([&] {
        // Once the panel is up.
        for (int i = 0; i < 3000 && !fs::exists(dir_ / "argv"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::Display* other = XOpenDisplay(nullptr);
        for (const int type : sent) {
            XEvent e{};
            e.type = type;
            e.xany.window = w;
            if (type == ClientMessage) {
                e.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
                e.xclient.format = 32;
                e.xclient.data.l[0] = long(XInternAtom(other, "WM_DELETE_WINDOW", False));
            }
            XSendEvent(other, w, False, NoEventMask, &e);
        }
        XSync(other, False);
        XCloseDisplay(other);
    });
    recorder.inPanel = true;
    EXPECT_EQ(openFileDialog("Open", {}, {}), std::filesystem::path("/chosen"));
    recorder.inPanel = false;
    sender.join();
    x.dispatchPending();
    // Presses and motion are gone; what keeps the window alive came at once; the rest after,
    // in order.
    EXPECT_EQ(recorder.during, (std::vector<int>{ConfigureNotify, Expose}));
    EXPECT_EQ(recorder.after, (std::vector<int>{x11::kKeyReleaseEvent, ButtonRelease, FocusOut, FocusIn, EnterNotify,
                                                LeaveNotify, ClientMessage}));
    x.setOwner(w, nullptr);
}

namespace {

// Opens a file panel from the key press it gets, as a shortcut does.
class PanelOpener : public Component {
public:
    bool keyPressed(const KeyPress& key) override {
        code = key.getKeyCode();
        inPanel = true;
        openFileDialog("Open", {}, {});
        inPanel = false;
        ++panels;
        return true;
    }
    bool keyStateChanged(bool down) override {
        releases += down ? 0 : 1;
        return false;
    }
    int code = 0, panels = 0, releases = 0;
    bool inPanel = false;
};

// Stands in the owner slot of a view's window: notes what reaches the view during the panel.
struct Spy : x11::EventTarget {
    void handleEvent(XEvent& e) override {
        if (e.type == completion && opener->inPanel)
            completedInPanel = true;
        view->handleEvent(e);
    }
    x11::EventTarget* view = nullptr;
    const PanelOpener* opener = nullptr;
    int completion = 0;
    std::atomic<bool> completedInPanel{false};
};

using WindowPanelTest = WithFakeZenity<x11test::PlatformXTest>;

}  // namespace

TEST_F(WindowPanelTest, APanelKeepsTheWindowPresentingAndReleasesItsKey) {
    PanelOpener c;
    c.setSize(200, 150);
    c.setWantsKeyboardFocus(true);
    c.addToDesktop(ComponentPeer::windowHasTitleBar);
    c.setVisible(true);
    auto* view = dynamic_cast<x11::X11View*>(c.getPeer()->getView());
    ASSERT_NE(view, nullptr);
    ASSERT_STREQ(view->framePresenter()->name(), "XShm");
    ASSERT_TRUE(x11test::pumpFor([&] { return c.getPeer()->getFrameCount() > 0; }));
    c.repaint();  // the first frame goes up without a segment; the second makes them
    ASSERT_TRUE(x11test::pumpFor([&] { return c.getPeer()->getFrameCount() > 1; }));
    c.grabKeyboardFocus();
    view->focus();
    ASSERT_TRUE(x11test::pumpFor([] { return x11::X11View::isAppActive(); }));

    x11::Display& x = x11::Display::get();
    ::Display* d = x.handle();
    Spy spy;
    spy.view = x.getOwner(view->window());
    spy.opener = &c;
    spy.completion = XShmGetEventBase(d) + ShmCompletion;
    x.setOwner(view->window(), &spy);
    const fs::path gate = dir_ / "gate";
    setenv("FAKE_ZENITY_GATE", gate.c_str(), 1);

    std::atomic<bool> pong{false};
    std::thread user([&, w = view->window()] {
        ::Display* other = XOpenDisplay(nullptr);
        XSelectInput(other, DefaultRootWindow(other), SubstructureNotifyMask);
        const KeyCode o = XKeysymToKeycode(other, XK_o);
        XTestFakeKeyEvent(other, o, True, CurrentTime);
        XSync(other, False);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto waitFor = [&](const std::function<bool()>& done) {
            while (!done() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        // The panel is up: the key is let go, the window exposed, the window manager pings.
        waitFor([&] { return fs::exists(dir_ / "argv"); });
        XTestFakeKeyEvent(other, o, False, CurrentTime);
        XSync(other, False);
        waitFor([&] {
            char keys[32];
            XQueryKeymap(other, keys);
            return (keys[o / 8] & (1 << (o % 8))) == 0;
        });
        XEvent e{};
        e.xexpose.type = Expose;
        e.xexpose.window = w;
        e.xexpose.width = e.xexpose.height = 10;
        XSendEvent(other, w, False, NoEventMask, &e);
        x11test::sendPing(other, w, 77);
        waitFor([&] { return (pong = pong || x11test::takePong(other, w, 77)) && spy.completedInPanel; });
        XCloseDisplay(other);
        ardel::test::writeFile(gate, "");
    });
    EXPECT_TRUE(x11test::pumpFor([&] { return c.panels == 1; }));
    user.join();
    // While the panel was up the window answered the ping and its frame's put completed; the
    // key's release came after the press that opened the panel had been handled.
    EXPECT_TRUE(pong);
    EXPECT_TRUE(spy.completedInPanel);
    EXPECT_TRUE(x11test::pumpFor([&] { return c.releases == 1; }));
    EXPECT_NE(c.code, 0);
    EXPECT_FALSE(KeyPress::isHeld(c.code));
    x.setOwner(view->window(), spy.view);
    c.removeFromDesktop();
}
