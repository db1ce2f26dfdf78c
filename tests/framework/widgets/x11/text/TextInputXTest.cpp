// Text input on a real X server: German AltGr and a dead key typed by xdotool, the clipboard
// with xclip (a paste loses its line break in a single-line editor, Ctrl+A Ctrl+C gives the text
// back, a password field keeps its secret), words selected by double-click and drag, the wheel's
// notch over a viewport, and the server's picture of the typed text with its caret and
// selection against the peer's frame.
#include <gtest/gtest.h>

#include <clocale>
#include <future>

#include "framework/gui/ComponentPeer.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/x11/X11View.h"
#include "framework/widgets/containers/Viewport.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/text/TextEditor.h"
#include "framework/widgets/windows/ResizableWindow.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"

using namespace morvel;
using ardel::test::run;
using widgetxtest::xdotool;
using x11test::pumpFor;

namespace {

// Writes down the modifiers of every key it is given.
struct KeyLoggingEditor : TextEditor {
    explicit KeyLoggingEditor(char32_t password = 0) : TextEditor("editor", password) {}
    bool keyPressed(const KeyPress& key) override {
        keys.push_back(key);
        return TextEditor::keyPressed(key);
    }
    std::vector<KeyPress> keys;
};

class TextInputXTest : public x11test::PlatformXTest {
protected:
    void SetUp() override {
        // The input method and its compose table follow LC_CTYPE when the first window is made.
        previousLocale_ = std::setlocale(LC_CTYPE, nullptr);
        ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
        PlatformXTest::SetUp();
        window_ = std::make_unique<ResizableWindow>("Text", Colour(0xff1b1d22), false);
        window_->setSize(420, 260);
        editor_.setBounds(10, 10, 400, 30);
        password_.setBounds(10, 50, 400, 30);
        viewport_.setBounds(10, 90, 200, 150);
        content_.setSize(180, 1000);
        viewport_.setViewedComponent(&content_, false);
        for (Component* c : std::initializer_list<Component*>{&editor_, &password_, &viewport_})
            window_->addAndMakeVisible(c);
        window_->addToDesktop();
        window_->getPeer()->setScreenPosition({50, 50});
        window_->setVisible(true);
        ::Display* d = x11::Display::get().handle();
        ASSERT_TRUE(pumpFor(
            [&] {
                XWindowAttributes a{};
                return XGetWindowAttributes(d, windowId(), &a) && a.map_state == IsViewable;
            },
            30000));
        window_->toFront(true);  // without a window manager the focus is ours to take
        ASSERT_TRUE(pumpFor(
            [&] {
                ::Window focused = 0;
                int revert = 0;
                XGetInputFocus(d, &focused, &revert);
                return focused == windowId() && window_->getPeer()->getFrameCount() > 0;
            },
            30000));
        editor_.grabKeyboardFocus();
        settle();
    }
    void TearDown() override {
        window_.reset();
        PlatformXTest::TearDown();
        std::setlocale(LC_CTYPE, previousLocale_.c_str());
    }
    ::Window windowId() const { return dynamic_cast<x11::X11View*>(window_->getPeer()->getView())->window(); }
    static void settle() {
        XSync(x11::Display::get().handle(), False);
        x11test::pumpMs(50);
    }
    // xclip as the clipboard's owner, until it owns it.
    std::unique_ptr<x11test::Spawned> xclipIn(const std::string& bytes) {
        ::Display* d = x11::Display::get().handle();
        const Atom clipboard = x11::Display::get().atom("CLIPBOARD");
        const ::Window before = XGetSelectionOwner(d, clipboard);
        auto owner = std::make_unique<x11test::Spawned>(
            std::vector<std::string>{"xclip", "-i", "-quiet", "-selection", "clipboard"}, bytes);
        EXPECT_TRUE(pumpFor([&] { return XGetSelectionOwner(d, clipboard) != before; }, 30000));
        return owner;
    }
    std::string xclipOut() {
        auto future = std::async(std::launch::async, [] {
            return run({"xclip", "-o", "-selection", "clipboard"}).output;
        });
        return pumpUntil(future);
    }
    // The screen x of an index of the editor.
    float screenX(TextEditor& editor, int index) {
        const int caret = editor.getCaretPosition();
        editor.setCaretPosition(index);
        const float x = editor.getCaretRectangle().x;
        editor.setCaretPosition(caret);
        return 50.0f + float(editor.getX()) + x;
    }

    std::string previousLocale_;
    std::unique_ptr<ResizableWindow> window_;
    Component content_;
    KeyLoggingEditor editor_;
    KeyLoggingEditor password_{U'\u2022'};
    Viewport viewport_;
};

}  // namespace

TEST_F(TextInputXTest, GermanAltGrAndADeadKey) {
    ASSERT_EQ(run({"setxkbmap", "de"}).exitCode, 0);
    settle();
    xdotool({"key", "ISO_Level3_Shift+q"});
    EXPECT_TRUE(pumpFor([&] { return editor_.getText() == "@"; })) << editor_.getText().toStdString();
    for (const KeyPress& k : editor_.keys)
        EXPECT_FALSE(k.getModifiers().isAltDown()) << k.getDescription().toStdString();
    xdotool({"key", "dead_acute", "e"});
    EXPECT_TRUE(pumpFor([&] { return editor_.getText() == "@\xc3\xa9"; })) << editor_.getText().toStdString();
}

TEST_F(TextInputXTest, TheClipboardWithXclip) {
    const auto owner = xclipIn("h\xc3\xa9llo\nworld");
    xdotool({"key", "ctrl+v"});
    EXPECT_TRUE(pumpFor([&] { return editor_.getText() == "h\xc3\xa9lloworld"; })) << editor_.getText().toStdString();
    xdotool({"key", "ctrl+a", "ctrl+c"});
    EXPECT_TRUE(pumpFor([&] { return editor_.getSelectionLimit() == 10; }));
    settle();
    EXPECT_EQ(xclipOut(), "h\xc3\xa9lloworld");

    // A password field copies nothing.
    const auto kept = xclipIn("keep");
    password_.setText("secret", false);
    password_.grabKeyboardFocus();
    xdotool({"key", "ctrl+a", "ctrl+c"});
    EXPECT_TRUE(pumpFor([&] { return password_.getSelectionLimit() == 6; }));
    settle();
    EXPECT_EQ(xclipOut(), "keep");
}

TEST_F(TextInputXTest, DoubleClickAndDragSelectWholeWords) {
    editor_.setText("alpha beta gamma delta", false);
    settle();
    const auto into = [&](int index) {
        return std::to_string(
            int(screenX(editor_, index) + (screenX(editor_, index + 1) - screenX(editor_, index)) / 4));
    };
    const std::string y = std::to_string(50 + 25);
    xdotool({"mousemove", into(7), y, "click", "--repeat", "2", "1"});
    EXPECT_TRUE(pumpFor([&] { return editor_.getSelectionStart() == 6 && editor_.getSelectionLimit() == 10; }))
        << editor_.getSelectionStart() << " to " << editor_.getSelectionLimit();
    // The second press of a double-click held and dragged to the right: whole words.
    xdotool({"mousemove", into(1), y, "click", "1", "mousedown", "1", "mousemove", into(13), y, "mouseup", "1"});
    EXPECT_TRUE(pumpFor([&] { return editor_.getSelectionStart() == 0 && editor_.getSelectionLimit() == 16; }))
        << editor_.getSelectionStart() << " to " << editor_.getSelectionLimit();
}

TEST_F(TextInputXTest, AWheelNotchScrollsAViewportBySixtyPixels) {
    xdotool({"mousemove", std::to_string(50 + 10 + 100), std::to_string(50 + 90 + 75), "click", "5"});
    EXPECT_TRUE(pumpFor([&] { return viewport_.getViewPosition().y == 60; })) << viewport_.getViewPosition().y;
}

TEST_F(TextInputXTest, TheServersPictureOfTypedText) {
    ASSERT_EQ(run({"setxkbmap", "de"}).exitCode, 0);  // a layout with the o umlaut on a key of its own
    settle();
    xdotool({"type", "--delay", "20", "Hello w\xc3\xb6rld"});
    EXPECT_TRUE(pumpFor([&] { return editor_.getLength() == 11; })) << "[" << editor_.getText().toStdString() << "]";
    xdotool({"key", "shift+Left", "shift+Left", "shift+Left"});
    EXPECT_TRUE(pumpFor([&] { return editor_.getSelectionStart() == 8; }));
    ComponentPeer& peer = *window_->getPeer();
    ASSERT_TRUE(pumpFor([&] { return peer.getDirtyRegion().isEmpty(); }, 30000));
    settle();
    EXPECT_EQ(widgetxtest::pixelsDifferingFromServer(peer, windowId()), "0");
    // What is drawn is the model's: the selection's colour stands where the model's range is.
    const Image frame = peer.getLastSoftwareFrame();
    const int inSelection = int(screenX(editor_, 9)) - 50 + 1, inText = int(screenX(editor_, 2)) - 50 + 1;
    const int middle = editor_.getY() + editor_.getHeight() / 2;
    EXPECT_NE(frame.getPixelAt(inSelection, middle).getARGB(), frame.getPixelAt(inText, middle).getARGB());
}
