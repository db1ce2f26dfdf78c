// The alert box: its widths, the field, caption, custom component and button layout, Return
// and Escape for every show function, the first field's focus, a callback reading its fields,
// a second alert over the first, a 100 KB message, and the window of its own without a host.
#include <gtest/gtest.h>

#include "framework/gui/ComponentPeer.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;
using guitest::drainMessages;
using guitest::RecordingPlatform;

namespace {

// Drives real alerts over an 800 x 600 host on the recording platform and reads back their layout,
// focus and results. Keys enter through the host's native window, so keyboard focus decides which
// component gets them, and shown() finds the topmost alert among the host's children. A result
// never arrives inside the call that caused it: the callback from record() appends to results only
// once drainMessages() has run, so each check of a result drains first. The layout tests mostly
// build an alert on the stack, give it a size and compare rectangles without showing it.
class AlertWindowTest : public ::testing::Test {
protected:
    // A full press and release, sent as the native window would send them and not to the alert
    // directly, so the test also covers the way from the window to the focused component.
    void key(Key k) {
        host.peer().onKey(k, true, false, {});
        host.peer().onKey(k, false, false, {});
    }
    // The alert shown over the host, or null.
    AlertWindow* shown() const {
        // Backwards, because the last child lies on top: with two alerts open this finds the
        // second.
        for (int i = host.getNumChildComponents() - 1; i >= 0; --i)
            if (auto* a = dynamic_cast<AlertWindow*>(host.getChildComponent(i)))
                return a;
        return nullptr;
    }

    // Declared before the host, so the platform exists when the host's window opens and is still
    // there when it closes.
    RecordingPlatform platform;
    Host host{800, 600};
    std::vector<int> results;
    // The callback holds the fixture's address, so it must have run or been dropped before the
    // test ends.
    std::function<void(int)> record() {
        return [this](int r) { results.push_back(r); };
    }
};

}  // namespace

TEST_F(AlertWindowTest, Widths) {
    const struct {
        int oneLine, box;
    } rows[] = {{0, 320}, {300, 320}, {319, 320}, {320, 320}, {500, 410}, {639, 479}, {640, 480}, {1000, 480}};
    // Between 320 and 640 the box takes half of what the line has beyond 320: 500 gives 320 + 180
    // / 2 = 410, and 639 gives 320 + 319 / 2 = 479, rounded down. Below that it stays at 320,
    // above it at 480.
    for (const auto& r : rows)
        EXPECT_EQ(AlertWindow::boxWidthFor(r.oneLine), r.box) << r.oneLine;
    AlertWindow narrow("t", "short", AlertWindow::NoIcon);
    EXPECT_EQ(narrow.getBoxBounds(), Rectangle<int>());  // laid out by the first addition
    narrow.addButton("OK", 0);
    EXPECT_EQ(narrow.getBoxBounds().width, 320);
    // 640 characters on one line, far past the width at which the box stops growing.
    AlertWindow wide("t", String::repeatedString("A long message. ", 40), AlertWindow::NoIcon);
    wide.addTextBlock("more");
    EXPECT_EQ(wide.getBoxBounds().width, 480);
    // The box's 480 less a margin of 24 on each side.
    EXPECT_EQ(wide.getTextArea().width, 432);
}

TEST_F(AlertWindowTest, FieldAndButtonLayout) {
    // A field without a caption starts 8 below the text; the captioned one further down shows what
    // the caption line adds.
    AlertWindow plain("t", "m", AlertWindow::NoIcon);
    plain.setSize(800, 600);
    plain.addTextEditor("a", "", "");
    EXPECT_EQ(plain.getTextEditor("a")->getY(), plain.getTextArea().getBottom() + 8);

    AlertWindow w("t", "m", AlertWindow::InfoIcon);
    w.setSize(800, 600);
    w.addTextEditor("a", "", "Captioned");
    w.addComboBox("b", {"x", "y"});
    // On the stack and destroyed before the alert, so the alert must neither delete it nor hold on
    // to it once it is gone.
    Component custom;
    custom.setSize(10, 40);
    w.addCustomComponent(&custom);
    // Adds no row: the height summed below has no term for it.
    w.addCustomComponent(nullptr);
    w.addButton("OK", 1);
    w.addButton("A much longer button text", 0);
    // Read after the last addition, since every row and button can move the box. In the height
    // below, 52 is the captioned field (8 + 18 + 26), 34 the combo box (8 + 26) and 40 + 8 the
    // custom component. The remaining 56 + 28 + 24 = 108 equals the 48 above the text plus the
    // button row, 16 + 28 + 16.
    const Rectangle<int> box = w.getBoxBounds(), text = w.getTextArea();
    // Centred, the heights of every row added up.
    EXPECT_EQ(box.height, text.height + 56 + 52 + 34 + (40 + 8) + 28 + 24);
    EXPECT_EQ(box.x, 400 - box.width / 2);
    EXPECT_EQ(box.y, 300 - box.height / 2);
    EXPECT_EQ(text, (Rectangle<int>{box.x + 24, box.y + 48, box.width - 48, text.height}));
    // The caption line moves its field down by 18.
    const Rectangle<int> a = w.getTextEditor("a")->getBounds(), b = w.getComboBoxComponent("b")->getBounds();
    EXPECT_EQ(a, (Rectangle<int>{box.x + 24, text.getBottom() + 8 + 18, box.width - 48, 26}));
    EXPECT_EQ(b, (Rectangle<int>{box.x + 24, a.y + 34, box.width - 48, 26}));
    // The custom component keeps its own height of 40, but its width of 10 is replaced by that of
    // the row.
    EXPECT_EQ(custom.getBounds(), (Rectangle<int>{box.x + 24, b.y + 34, box.width - 48, 40}));
    EXPECT_EQ(w.getComboBoxComponent("b")->getText(), "x");
    EXPECT_EQ(w.getComboBoxComponent("a"), nullptr);  // a field of the other kind
    EXPECT_EQ(w.getTextEditor("none"), nullptr);
    EXPECT_EQ(w.getTextEditorContents("none"), "");
    // Buttons: one width, 8 apart, centred, 16 above the box's bottom and 16 below the last row.
    const Rectangle<int> ok = w.getButton(0)->getBounds(), other = w.getButton(1)->getBounds();
    EXPECT_EQ(ok.width, other.width);
    EXPECT_GE(ok.width, 80);
    EXPECT_EQ(other.x, ok.getRight() + 8);
    // The row of two buttons and one gap is halved separately from the box, as the layout does;
    // halving the difference instead could be a pixel off for odd widths.
    EXPECT_EQ(ok.x, box.x - (2 * ok.width + 8) / 2 + box.width / 2);
    EXPECT_EQ(ok.getBottom(), box.getBottom() - 16);
    EXPECT_EQ(ok.height, 28);
    EXPECT_EQ(ok.y, custom.getBottom() + 16);
    // A resize lays the box out again.
    w.setSize(400, 900);
    // The box keeps its height and moves to the new centre, 900 / 2 = 450.
    EXPECT_EQ(w.getBoxBounds().y, 450 - box.height / 2);
}

// Runs each way of showing an alert twice, once closed by Return and once by Escape, with a fresh
// alert each time. Return gives the first button's result and Escape gives 0, which for the plain
// message box is the same number.
TEST_F(AlertWindowTest, ReturnAndEscapeOfEveryShow) {
    using Show = std::function<void(std::function<void(int)>)>;
    // One signature for all the show functions, so the table can hold them side by side.
    const Show message = [this](auto cb) {
        AlertWindow::showMessageBoxAsync(AlertWindow::InfoIcon, "t", "m", {}, &host, std::move(cb));
    };
    const Show okCancel = [this](auto cb) {
        AlertWindow::showOkCancelBox(AlertWindow::QuestionIcon, "t", "m", {}, {}, &host, std::move(cb));
    };
    const Show yesNoCancel = [this](auto cb) {
        AlertWindow::showYesNoCancelBox(AlertWindow::WarningIcon, "t", "m", &host, std::move(cb));
    };
    // Makes a Show for the given button texts. They are captured by value, because the vector
    // passed in is gone by the time the table calls the function.
    const auto options = [this](std::vector<String> buttons) {
        return Show([this, buttons](auto cb) {
            MessageBoxOptions o;
            o.iconType = 7;  // shown as no icon
            o.title = "t";
            o.buttons = buttons;
            o.associatedComponent = &host;
            AlertWindow::showAsync(o, std::move(cb));
        });
    };
    const struct {
        const char* name;
        Show show;
        int onReturn, onEscape;
        std::vector<std::string> texts;
    } cases[] = {
        {"message box", message, 0, 0, {"OK"}},
        {"OK/Cancel", okCancel, 1, 0, {"OK", "Cancel"}},
        {"Yes/No/Cancel", yesNoCancel, 1, 0, {"Yes", "No", "Cancel"}},
        {"showAsync, no texts", options({}), 1, 0, {"OK"}},  // Escape gives 0 whatever the results
        {"showAsync, three texts", options({"A", "B", "C"}), 1, 0, {"A", "B", "C"}},
    };
    for (const auto& c : cases)
        for (const auto& [k, expected] : {std::pair{Key::returnKey, c.onReturn}, std::pair{Key::escape, c.onEscape}}) {
            SCOPED_TRACE(std::string(c.name) + (k == Key::returnKey ? " Return" : " Escape"));
            results.clear();
            c.show(record());
            AlertWindow* alert = shown();
            ASSERT_NE(alert, nullptr);
            // The alert covers the whole host and draws its box in the middle, which is why clicks
            // beside the box cannot reach what lies below.
            EXPECT_EQ(alert->getBounds(), host.getLocalBounds());
            ASSERT_EQ(alert->getNumButtons(), int(c.texts.size()));
            for (std::size_t i = 0; i < c.texts.size(); ++i)
                EXPECT_EQ(alert->getButton(int(i))->getButtonText(), c.texts[i]);
            EXPECT_TRUE(alert->hasKeyboardFocus(false));  // no fields: the alert itself
            key(Key::letterA);                            // no shortcut: taken, nothing happens
            key(k);
            // The key has closed the alert by now, but the result waits in the message queue until
            // the drain.
            EXPECT_TRUE(results.empty());  // never inside the call
            drainMessages();
            EXPECT_EQ(results, std::vector<int>{expected});
            EXPECT_EQ(shown(), nullptr);  // deleted after its callback
        }
    // Clicking "No", the one way to get 2.
    AlertWindow::showYesNoCancelBox(AlertWindow::NoIcon, "t", "m", &host, record());
    results.clear();
    // The result 2 belongs to the middle button, which neither Return nor Escape presses.
    shown()->triggerButtonClick("No");
    drainMessages();
    EXPECT_EQ(results, std::vector<int>{2});
    // No buttons: Return and Escape do nothing.
    auto* bare = new AlertWindow("t", "m", AlertWindow::NoIcon, &host);
    // Without a button only exitModalState() can end it, and the number given there, 5, reaches
    // the callback unchanged.
    bare->enterModalStateAsync(record());
    key(Key::returnKey);
    key(Key::escape);
    drainMessages();
    EXPECT_EQ(results, std::vector<int>{2});
    bare->exitModalState(5);
    drainMessages();
    EXPECT_EQ(results, (std::vector<int>{2, 5}));
}

TEST_F(AlertWindowTest, TheCallbackReadsItsFields) {
    // Not deleted here: once its callback has run the alert goes away by itself, as the last check
    // shows.
    auto* alert = new AlertWindow("Rename", "New name:", AlertWindow::NoIcon, &host);
    alert->addTextEditor("name", "old name", "Name");
    alert->addComboBox("kind", {"clip", "track"});
    alert->addButton("OK", 1, KeyPress(KeyPress::returnKey));
    alert->addButton("Cancel", 0, KeyPress(KeyPress::escapeKey));
    std::string read;
    int result = -1;
    // The callback reads the fields through the alert's pointer, so the alert must still be alive,
    // with its fields, when the callback runs. Deleting it first would make this a read of freed
    // memory.
    alert->enterModalStateAsync([&, alert](int r) {
        result = r;
        read = alert->getTextEditorContents("name").toStdString() + "/" +
               alert->getComboBoxComponent("kind")->getText().toStdString();
    });
    TextEditor* editor = alert->getTextEditor("name");
    EXPECT_TRUE(editor->hasKeyboardFocus(false));         // the first field
    EXPECT_EQ(editor->getHighlightedText(), "old name");  // selected on focus
    // Typed over the selected text, so the field holds "new" and not "old namenew".
    host.peer().onText("new");
    key(Key::returnKey);  // the editor passes Return on to the alert
    drainMessages();
    EXPECT_EQ(result, 1);
    // The combo box was never touched and still has its first item, "clip".
    EXPECT_EQ(read, "new/clip");
    EXPECT_EQ(shown(), nullptr);
}

// The callbacks add 10 or 20 to the result, so one number tells which alert closed and how: 20 is
// Cancel in the second, 11 is OK in the first.
TEST_F(AlertWindowTest, ASecondAlertOverTheFirst) {
    AlertWindow::showOkCancelBox(AlertWindow::NoIcon, "first", "m", {}, {}, &host,
                                 [this](int r) { results.push_back(10 + r); });
    AlertWindow* first = shown();
    // Taller, so its buttons lie elsewhere.
    const String longer = String::repeatedString("A second question, longer than the first. ", 20);
    // The first alert is given as the component to cover, yet the new one becomes a child of the
    // host, beside the first, as the index check below shows.
    AlertWindow::showOkCancelBox(AlertWindow::NoIcon, "second", longer, {}, {}, first,
                                 [this](int r) { results.push_back(20 + r); });
    AlertWindow* second = shown();
    ASSERT_NE(second, first);
    EXPECT_EQ(host.getIndexOfChildComponent(second), host.getNumChildComponents() - 1);  // on top
    EXPECT_TRUE(second->hasKeyboardFocus(false));
    // A click at the first one's OK lands on the second, covering it, and does nothing.
    const Point<int> okOfFirst = host.getLocalPoint(first->getButton(0), Point<int>{5, 5});
    host.press(float(okOfFirst.x), float(okOfFirst.y));
    host.release(float(okOfFirst.x), float(okOfFirst.y));
    drainMessages();
    // Neither alert has closed: the first was never reached, and a click on the second beside its
    // buttons is no answer.
    EXPECT_TRUE(results.empty());
    key(Key::escape);
    drainMessages();
    EXPECT_EQ(results, std::vector<int>{20});
    EXPECT_EQ(shown(), first);
    // Focus is given back by hand before Return is sent, so the key is sure to reach the first
    // alert.
    first->grabKeyboardFocus();
    key(Key::returnKey);
    drainMessages();
    EXPECT_EQ(results, (std::vector<int>{20, 11}));
}

TEST_F(AlertWindowTest, TheBoxGrowsToHoldItsTitleAndButtonsWithinItsWindow) {
    struct Row {
        const char* what;
        int windowWidth;
        String title;
        std::vector<String> buttons;
        bool roomForAll;  // the window holds every text whole
    };
    const std::vector<Row> rows = {
        {"three wide buttons", 800, "MCP Server", {"Copy stdio Command", "Copy HTTP Command", "Close"}, true},
        {"wider texts of another language",
         800,
         "MCP Sunucusu",
         {"Stdio Komutunu Kopyala", "HTTP Komutunu Kopyala", "Kapat"},
         true},
        {"a long title", 800, "A title far longer than the short message under it", {"OK"}, true},
        {"a window narrower than the row",
         300,
         "MCP Server",
         {"Copy stdio Command", "Copy HTTP Command", "Close"},
         false},
    };
    // Each row is laid out from scratch; no button is pressed, so all can share the result 0.
    for (const Row& r : rows) {
        AlertWindow w(r.title, "short", AlertWindow::InfoIcon);
        w.setSize(r.windowWidth, 600);
        for (const String& b : r.buttons)
            w.addButton(b, 0);
        const Rectangle<int> box = w.getBoxBounds();
        // Holds in the 300-pixel window too, so there the box must go below its usual least width
        // of 320.
        EXPECT_TRUE(w.getLocalBounds().contains(box)) << r.what;
        for (int i = 0; i < w.getNumButtons(); ++i) {
            TextButton& b = *w.getButton(i);
            EXPECT_TRUE(box.reduced(16, 0).contains(b.getBounds()))
                << r.what << ": " << b.getButtonText().toStdString();
            if (r.roomForAll) {
                // Each button is at least as wide as its own text asks for. The narrow window is
                // left out, since its buttons may be squeezed.
                EXPECT_GE(b.getWidth(), b.getBestWidthForHeight(b.getHeight())) << r.what;
            }
        }
        if (r.roomForAll) {
            // The title after the 22-pixel icon and its 10-pixel gap, within the box's margins.
            const Font font = lookAndFeelOf(w).getAlertWindowTitleFont();
            EXPECT_LE(font.getStringWidth(r.title.toStdString()) + 32, float(box.width - 48)) << r.what;
        }
    }
}

TEST_F(AlertWindowTest, AHugeMessageFitsTheWindow) {
    String message = String::repeatedString("All work and no play makes a long message. ", 2400);  // ~100 KB
    // 43 characters repeated 2400 times make 103,200.
    ASSERT_GE(message.length(), 100000u);
    AlertWindow::showOkCancelBox(AlertWindow::NoIcon, "", message, {}, {}, &host, record());
    AlertWindow* alert = shown();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getBoxBounds().width, 480);
    EXPECT_TRUE(host.getLocalBounds().contains(alert->getBoxBounds()));
    // The box stops at the host's full height however long the text is, and the buttons stay 16
    // above its bottom, where they can still be reached.
    EXPECT_EQ(alert->getBoxBounds().height, 600);
    EXPECT_EQ(alert->getButton(0)->getBottom(), alert->getBoxBounds().getBottom() - 16);
    key(Key::escape);
    drainMessages();
    EXPECT_EQ(results, std::vector<int>{0});
}

// Outside the fixture, because the fixture's host has a window of its own and the count of peers
// would not be 1.
TEST(AlertWindowAlone, AWindowOfItsOwnWithoutAHost) {
    RecordingPlatform platform;
    std::vector<int> results;
    AlertWindow::showMessageBoxAsync(AlertWindow::NoIcon, "Alone", "No window to cover", {}, nullptr,
                                     [&](int r) { results.push_back(r); });
    ASSERT_EQ(ComponentPeer::getNumPeers(), 1);
    ComponentPeer* peer = ComponentPeer::getPeer(0);
    auto* alert = dynamic_cast<AlertWindow*>(&peer->getComponent());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(peer->getStyleFlags(), ComponentPeer::windowHasTitleBar);
    EXPECT_EQ(alert->getDesktopWindowKind(), WindowKind::dialog);
    EXPECT_EQ(alert->getWidth(), 480);
    EXPECT_EQ(alert->getHeight(), 240);
    EXPECT_TRUE(alert->getLocalBounds().contains(alert->getBoxBounds()));
    // The press alone is enough: the button answers when the key goes down, and no release is
    // sent.
    peer->onKey(Key::returnKey, true, false, {});
    guitest::drainMessages();
    EXPECT_EQ(results, std::vector<int>{0});
    // The native window goes with the alert, so nothing is left on the desktop.
    EXPECT_EQ(ComponentPeer::getNumPeers(), 0);
}
