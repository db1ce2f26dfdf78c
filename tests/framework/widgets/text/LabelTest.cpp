// The label: the order of callbacks for Return, Escape, focus loss (both settings), setText
// while editing and a callback that deletes the label; opening by click and double-click; the
// shared value; the attach geometry.
#include <gtest/gtest.h>

#include "framework/gui/KeyPress.h"
#include "framework/widgets/text/Label.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;
using Calls = std::vector<std::string>;

namespace {

// A label that writes its callbacks into a list shared with the Recorder, so one list shows the
// order across listeners, function members and the virtual method. The list is held by reference
// and must outlive the label.
struct Logged : Label {
    explicit Logged(Calls& calls) : Label("l", "old"), calls(calls) {
        // `this->` is needed: inside the constructor a bare `calls` names the parameter, which the
        // lambda does not capture.
        onTextChanged = [this] { this->calls.push_back("onTextChanged"); };
        onEditorShown = [this] { this->calls.push_back("onEditorShown"); };
        onEditorHidden = [this] { this->calls.push_back("onEditorHidden"); };
    }
    void textEdited() override { calls.push_back("textEdited"); }
    Calls& calls;
};

// Logs the listener's callbacks and, on request, deletes the label from inside one of them. That
// needs a label made with `new` and no other owner.
struct Recorder : Label::Listener {
    explicit Recorder(Calls& calls) : calls(calls) {}
    void labelChanged(Label& l) override { note(l, "labelChanged"); }
    void labelEditorShown(Label& l, TextEditor&) override { note(l, "labelEditorShown"); }
    void labelEditorHidden(Label& l, TextEditor&) override { note(l, "labelEditorHidden"); }
    // The name is logged before the deletion, and nothing touches the label after it. `what` is a
    // string of its own, not part of the label, so it stays valid throughout.
    void note(Label& l, const std::string& what) {
        calls.push_back(what);
        if (what == deleteAt)
            delete &l;
    }
    Calls& calls;
    // The name of the callback that deletes the label; empty matches none. It stays set until
    // cleared, so it would also hit the next label.
    std::string deleteAt;
};

class LabelTest : public ::testing::Test {
protected:
    // The caller owns the result and must delete it; the host only shows it. The label covers x 10
    // to 130 and y 10 to 34, where the clicks of the tests land, and `other` lies clear of it as a
    // place for the focus to go.
    Logged* make() {
        auto* label = new Logged(calls);
        label->setBounds(10, 10, 120, 24);
        label->setEditable(true, true, false);
        label->addListener(&recorder);
        host.addAndMakeVisible(label);
        other.setWantsKeyboardFocus(true);
        other.setBounds(200, 10, 50, 20);
        host.addAndMakeVisible(other);
        return label;
    }
    // Opens the editor and types a new text into it.
    void openAndType(Label& label, const char* text) {
        // Opening selects the whole text, so the typed text replaces "old" instead of being added
        // to it. The log is cleared at the end, leaving only what closing the editor will add.
        label.showEditor();
        ASSERT_NE(label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->textInput(text);
        calls.clear();
    }

    // Declared before the host, so it is in place while the host is built and is still there when
    // the host is torn down.
    guitest::RecordingPlatform platform;
    Host host;
    Component other;
    Calls calls;
    Recorder recorder{calls};
};

}  // namespace

TEST_F(LabelTest, CallbackOrders) {
    struct Case {
        const char* name;
        // What ends the editing in this row. It gets the second component as well, for the rows
        // that move the focus away.
        std::function<void(Label&, Component& other)> close;
        const char* typed;
        bool discardOnFocusLoss;
        Calls calls;
        const char* text;
    };
    // A commit closes the editor first and reports the text after that, so a callback told of a
    // change never finds the editor open. At both stages the listener comes before the function
    // member, and textEdited is last.
    const Calls kept = {"labelEditorHidden", "onEditorHidden", "labelChanged", "onTextChanged", "textEdited"};
    // Also the expectation for Return with an unchanged text: closing is reported, but a change
    // only when the text differs.
    const Calls hidden = {"labelEditorHidden", "onEditorHidden"};
    const Case cases[] = {
        {"Return", [](Label& l, Component&) { l.getCurrentTextEditor()->keyPressed(KeyPress(KeyPress::returnKey)); },
         "new", false, kept, "new"},
        {"Return, unchanged",
         [](Label& l, Component&) { l.getCurrentTextEditor()->keyPressed(KeyPress(KeyPress::returnKey)); }, "old",
         false, hidden, "old"},
        {"Escape", [](Label& l, Component&) { l.getCurrentTextEditor()->keyPressed(KeyPress(KeyPress::escapeKey)); },
         "new", false, hidden, "old"},
        {"focus loss keeps", [](Label&, Component& o) { o.grabKeyboardFocus(); }, "new", false, kept, "new"},
        {"focus loss discards", [](Label&, Component& o) { o.grabKeyboardFocus(); }, "new", true, hidden, "old"},
        {"setText while editing",
         [](Label& l, Component&) { l.setText("set", notifyNow); },
         "new",
         false,
         {"labelEditorHidden", "onEditorHidden", "labelChanged", "onTextChanged"},
         "set"},
    };
    // In the last row setText drops the typed "new" and closes the editor before it stores "set".
    // textEdited is missing there because the change came from code and not from the user.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logged* label = make();
        // Replaces the setting from make(): the third argument decides whether losing the focus
        // throws the typed text away.
        label->setEditable(true, true, c.discardOnFocusLoss);
        openAndType(*label, c.typed);
        // While editing there are two texts: `true` asks for the one in the editor, `false` for
        // the label's own, which stays "old" until the commit.
        EXPECT_EQ(label->getText(true).toStdString(), c.typed);
        EXPECT_EQ(label->getText(false).toStdString(), "old");
        c.close(*label, other);
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(label->isBeingEdited());
        EXPECT_EQ(label->getText().toStdString(), c.text);
        delete label;
        calls.clear();
    }
}

TEST_F(LabelTest, OpeningAndACallbackThatDeletesTheLabel) {
    Logged* label = make();
    label->showEditor();
    EXPECT_EQ(calls, (Calls{"labelEditorShown", "onEditorShown"}));
    TextEditor* editor = label->getCurrentTextEditor();
    // showEditor moves the keyboard focus itself, so typing can start without another click.
    EXPECT_TRUE(editor->hasKeyboardFocus(false));
    EXPECT_EQ(editor->getSelectionStart(), 0);
    EXPECT_EQ(editor->getSelectionLimit(), 3);  // all selected: typing replaces it
    // The editor covers the whole label; its bounds are relative to the label, hence the
    // comparison with the local ones.
    EXPECT_EQ(editor->getBounds(), label->getLocalBounds());
    label->showEditor();  // already open
    EXPECT_EQ(calls.size(), 2u);

    // Deleted by the listener told of the editor closing: nothing after it, the editor goes.
    editor->textInput("new");
    calls.clear();
    recorder.deleteAt = "labelEditorHidden";
    // Turns null when the label dies, so the deletion can be checked without touching the dead
    // label.
    Component::SafePointer<Label> safe(label);
    // The label and its editor vanish while the editor is still handling this key. Neither
    // onEditorHidden nor the change may be reported after that, although "new" differs from "old".
    editor->keyPressed(KeyPress(KeyPress::returnKey));
    EXPECT_EQ(safe.getComponent(), nullptr);
    EXPECT_EQ(calls, Calls{"labelEditorHidden"});
    // Needed before the next label: closing its editor below would otherwise delete it, and the
    // explicit delete at the end would be a second one.
    recorder.deleteAt.clear();

    // A click opens it; a click ending in a drag, a right-click and Super+click do not.
    calls.clear();
    Logged* clicked = make();
    host.press(20, 20);
    host.move(30, 20);
    host.release(30, 20);
    EXPECT_FALSE(clicked->isBeingEdited());
    host.press(20, 20, MouseButton::right);
    host.release(20, 20, MouseButton::right);
    host.press(20, 20, MouseButton::left, superKey());
    host.release(20, 20, MouseButton::left, superKey());
    EXPECT_FALSE(clicked->isBeingEdited());
    // A plain click at the same spot, so the clicks above were refused for their drag, button or
    // modifier and not for their place.
    host.press(20, 20);
    host.release(20, 20);
    EXPECT_TRUE(clicked->isBeingEdited());
    clicked->hideEditor(true);
    delete clicked;
}

TEST_F(LabelTest, TextValueAndNotifications) {
    Logged* label = make();
    label->setText("old", notifyNow);  // the same text: nobody
    EXPECT_TRUE(calls.empty());
    label->setText("async", notifyAsync);  // told at once all the same
    EXPECT_EQ(calls, (Calls{"labelChanged", "onTextChanged"}));
    calls.clear();
    Value shared(Var("x"));
    // The editor is opened first and its callbacks are cleared, so the list below holds only what
    // the new value causes.
    label->showEditor();
    calls.clear();
    // The label takes over the shared value's "x" at once, and since that differs from "async" its
    // listeners are told.
    label->getTextValue().referTo(shared);  // another widget's value
    EXPECT_EQ(label->getText().toStdString(), "x");
    EXPECT_EQ(calls, (Calls{"labelChanged", "onTextChanged"}));
    EXPECT_TRUE(label->isBeingEdited());  // the editor stays open
    // The link works both ways: setting the label's text writes into the shared value even when
    // listeners are not to be told.
    label->setText("mine", noNotification);
    EXPECT_EQ(shared.getValue().toString().toStdString(), "mine");
    delete label;
}

// On the left, the label's right edge meets the owner's left edge and its width is the text's plus
// 10, cut to the room there is: an owner at x = 30 leaves 30. The height is 18 or the owner's if
// that is less. Above, it takes the owner's width and ends at its top, so y = 10 gives 10 - 18 =
// -8, outside the parent.
TEST_F(LabelTest, AttachGeometry) {
    struct Case {
        const char* name;
        bool onLeft;
        Rectangle<int> owner;
        const char* text;
        Rectangle<int> label;
    };
    Label probe("p", "");
    const Font font(14.0f);
    // Measured instead of written out, so the rows hold whatever the glyph widths of the font in
    // use. Rounded up, as a width cut to whole pixels could clip the text.
    const int textWidth = int(std::ceil(font.getStringWidth("Name:")));
    const Case cases[] = {
        {"left, room enough", true, {200, 40, 100, 30}, "Name:", {200 - textWidth - 10, 40, textWidth + 10, 18}},
        {"left of an owner at x 30", true, {30, 40, 100, 30}, "A text of fifty pixels or more", {0, 40, 30, 18}},
        {"above an owner at y 10", false, {60, 10, 120, 30}, "Title", {60, -8, 120, 18}},
        {"left of a short owner", true, {200, 40, 100, 12}, "Name:", {200 - textWidth - 10, 40, textWidth + 10, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Component parent, owner;
        parent.setBounds(0, 0, 400, 300);
        owner.setBounds(c.owner);
        parent.addAndMakeVisible(owner);
        Label label("l", c.text);
        // Attaching also puts the label into the owner's parent, so there is no separate call to
        // add it.
        label.attachToComponent(&owner, c.onLeft);
        EXPECT_EQ(label.getParentComponent(), &parent);
        EXPECT_EQ(label.getBounds(), c.label);
        // It follows the owner's moves and visibility.
        owner.setTopLeftPosition(c.owner.x + 5, c.owner.y + 5);
        if (c.onLeft) {
            EXPECT_EQ(label.getRight(), owner.getX());
            EXPECT_EQ(label.getY(), owner.getY());
        } else {
            EXPECT_EQ(label.getBottom(), owner.getY());
        }
        owner.setVisible(false);
        EXPECT_FALSE(label.isVisible());
    }
    // An owner deleted while attached leaves the label where it was.
    auto owner = std::make_unique<Component>();
    Label label("l", "x");
    // This owner has no parent, so attaching must work without one too.
    label.attachToComponent(owner.get(), true);
    owner.reset();
    EXPECT_EQ(label.getAttachedComponent(), nullptr);
}
