// Buttons through the window's input: the click sequences of plain, toggle, radio and
// trigger-on-down buttons, pop-up clicks, Return and Space, disabled buttons, a deletion in
// every callback, deferred notifications, radio groups, shared toggle values, auto-repeat on a
// stepped clock, and the drawable button's pictures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/AccessibilityHandler.h"
#include "framework/gui/KeyPress.h"
#include "framework/widgets/buttons/DrawableButton.h"
#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;
using guitest::drainMessages;
using guitest::RecordingPlatform;
using Log = std::vector<std::string>;

namespace {

// Logs every callback of a button: v the virtual state change, s<state>-<toggle> the first
// listener's state change, o onStateChange, c clicked, l1 and l2 the listeners' clicks, k
// onClick. The test may name one entry at which the button is deleted.
struct Probe : Button::Listener {
    explicit Probe(Log& log, std::string tag) : log(log), tag(std::move(tag)) {}
    void buttonClicked(Button* b) override { note(b, tag); }
    void buttonStateChanged(Button* b) override {
        if (tag == "l1")
            note(b, "s" + std::to_string(int(b->getState())) + (b->getToggleState() ? "-on" : "-off"));
    }
    void note(Button* b, const std::string& entry);
    Log& log;
    std::string tag;
    std::string deleteAt;
};

template <class Base>
struct Logged : Base {
    Logged(Log& log, Probe& first, Probe& second) : Base("b"), log(log), probe(first) {
        this->addListener(&first);
        this->addListener(&second);
        this->onStateChange = [this] { probe.note(this, "o"); };
        this->onClick = [this] { probe.note(this, "k"); };
    }
    void clicked() override { probe.note(this, "c"); }
    void buttonStateChanged() override { probe.note(this, "v"); }
    Log& log;
    Probe& probe;
};

void Probe::note(Button* b, const std::string& entry) {
    log.push_back(entry);
    if (entry == deleteAt) {
        deleteAt.clear();
        delete b;
    }
}

class ButtonTest : public ::testing::Test {
public:
    // A button of the kind at (10, 10, 80, 30) in the host, the mouse resting over it.
    template <class Kind>
    Logged<Kind>* make() {
        auto* b = new Logged<Kind>(log, first, second);
        b->setBounds(10, 10, 80, 30);
        host.addAndMakeVisible(b);
        host.move(20, 20);
        log.clear();
        return b;
    }
    Log take() { return std::exchange(log, {}); }

    RecordingPlatform platform;
    Host host;
    Log log;
    Probe first{log, "l1"}, second{log, "l2"};
};

}  // namespace

TEST_F(ButtonTest, ClickSequences) {
    struct Case {
        const char* name;
        std::function<Button*(ButtonTest&)> make;
        Log onPress, onRelease;
    };
    const Case cases[] = {
        {"plain",
         [](ButtonTest& t) { return t.make<TextButton>(); },
         {"v", "s2-off", "o"},
         {"v", "s1-off", "o", "c", "l1", "l2", "k"}},
        {"toggle",
         [](ButtonTest& t) { return t.make<ToggleButton>(); },
         {"v", "s2-off", "o"},
         {"v", "s1-off", "o", "s1-on", "o", "c", "l1", "l2", "k"}},
        {"radio, already on",
         [](ButtonTest& t) {
             Button* b = t.make<ToggleButton>();
             b->setRadioGroupId(1);
             b->setToggleState(true, noNotification);
             return b;
         },
         {"v", "s2-on", "o"},
         {"v", "s1-on", "o", "c", "l1", "l2", "k"}},
        {"trigger on mouse-down",
         [](ButtonTest& t) {
             Button* b = t.make<TextButton>();
             b->setTriggeredOnMouseDown(true);
             return b;
         },
         {"v", "s2-off", "o", "c", "l1", "l2", "k"},
         {"v", "s1-off", "o"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* b = c.make(*this);
        host.press(20, 20);
        EXPECT_EQ(take(), c.onPress);
        host.release(20, 20);
        EXPECT_EQ(take(), c.onRelease);
        delete b;
    }
}

TEST_F(ButtonTest, PopupClicksAndDisabledButtonsNeverClick) {
    struct Case {
        const char* name;
        MouseButton button;
        Modifiers modifiers;
        bool enabled;
        bool clicks;
    };
    const Case cases[] = {
        {"right button", MouseButton::right, {}, true, false},
        {"Super with the left button", MouseButton::left, superKey(), true, false},
        {"Ctrl with the left button (Command)", MouseButton::left, ctrlKey(), true, true},
        {"disabled", MouseButton::left, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* b = make<TextButton>();
        b->setEnabled(c.enabled);
        log.clear();
        host.press(20, 20, c.button, c.modifiers);
        EXPECT_EQ(b->getState() == Button::buttonDown, c.clicks);
        host.release(20, 20, c.button, c.modifiers);
        const Log got = take();
        EXPECT_EQ(std::find(got.begin(), got.end(), "c") != got.end(), c.clicks);
        EXPECT_EQ(b->keyPressed(KeyPress(KeyPress::returnKey)), c.enabled);
        delete b;
    }
}

TEST_F(ButtonTest, ReturnAndSpaceClick) {
    Button* b = make<ToggleButton>();
    host.move(200, 150);  // away: state normal
    log.clear();
    EXPECT_TRUE(b->keyPressed(KeyPress(KeyPress::returnKey)));
    EXPECT_EQ(take(), (Log{"s0-on", "o", "c", "l1", "l2", "k"}));
    EXPECT_TRUE(b->keyPressed(KeyPress(KeyPress::spaceKey, ModifierKeys::shiftModifier)));
    EXPECT_EQ(take(), (Log{"s0-off", "o", "c", "l1", "l2", "k"}));
    EXPECT_FALSE(b->keyPressed(KeyPress('A')));
    EXPECT_FALSE(b->keyPressed(KeyPress(KeyPress::escapeKey)));
    EXPECT_TRUE(take().empty());
    delete b;
}

TEST_F(ButtonTest, ADeletionInAnyCallbackEndsTheSequence) {
    // The release's sequence of a toggle button, each entry in turn deleting the button.
    const Log whole = {"v", "s1-off", "o", "s1-on", "o", "c", "l1", "l2", "k"};
    for (std::size_t at = 0; at < whole.size(); ++at) {
        SCOPED_TRACE(whole[at] + " #" + std::to_string(at));
        Button* b = make<ToggleButton>();
        Component::SafePointer<Button> safe(b);
        host.press(20, 20);
        log.clear();
        // The first entry of that name from `at` on: an earlier twin is let through.
        const std::string name = whole[at];
        const auto twins = std::count(whole.begin(), whole.begin() + std::ptrdiff_t(at), name);
        int seen = 0;
        first.deleteAt = second.deleteAt = "";
        Probe* who = name == "l2" ? &second : &first;
        if (twins == 0) {
            who->deleteAt = name;
        } else {
            // Deleted at the second "o": armed once the first has passed.
            b->onStateChange = [&, b] {
                log.push_back("o");
                if (++seen == 2)
                    delete b;
            };
        }
        host.release(20, 20);
        EXPECT_EQ(safe.getComponent(), nullptr);
        EXPECT_EQ(log, Log(whole.begin(), whole.begin() + std::ptrdiff_t(at) + 1));
        delete safe.getComponent();
    }
}

TEST_F(ButtonTest, DeferredNotificationsNeedALiveButton) {
    Button* b = make<ToggleButton>();
    b->setToggleState(true, notifyAsync);
    EXPECT_TRUE(log.empty());
    drainMessages();
    EXPECT_EQ(take(), (Log{"s1-on", "o"}));
    b->setToggleState(false, notifyAsync);
    delete b;
    drainMessages();  // ASan: the posted call finds nothing
    EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, ToggleStatesAndRadioGroups) {
    std::vector<std::unique_ptr<Logged<ToggleButton>>> group;
    for (int id : {1, 1, 1, 2, 0}) {
        group.push_back(std::make_unique<Logged<ToggleButton>>(log, first, second));
        group.back()->setBounds(int(group.size()) * 40, 100, 30, 20);
        host.addAndMakeVisible(group.back().get());
        group.back()->setRadioGroupId(id);
    }
    group[1]->setToggleState(true, noNotification);
    group[3]->setToggleState(true, noNotification);
    group[4]->setToggleState(true, noNotification);
    EXPECT_TRUE(log.empty());
    group[0]->setToggleState(true, notifyNow);
    std::vector<bool> on;
    for (const auto& b : group)
        on.push_back(b->getToggleState());
    EXPECT_EQ(on, (std::vector<bool>{true, false, false, true, true}));
    // The sibling goes off inside the setter, before the button itself is told.
    EXPECT_EQ(take(), (Log{"s0-off", "o", "s0-on", "o"}));
    // The current state again: nothing at all; noNotification tells nobody, siblings neither.
    group[0]->setToggleState(true, notifyNow);
    group[2]->setToggleState(true, noNotification);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(group[0]->getToggleState());
    // A radio button that is on cannot be clicked off.
    group[2]->triggerClick();
    EXPECT_TRUE(group[2]->getToggleState());
    EXPECT_EQ(take(), (Log{"c", "l1", "l2", "k"}));
}

TEST_F(ButtonTest, AChangeThroughTheSharedValue) {
    Button* b = make<ToggleButton>();
    Value shared(Var(false));
    b->getToggleStateValue().referTo(shared);
    log.clear();
    shared.setValue(true);
    // onStateChange only: listeners hear only of the button's own changes.
    EXPECT_EQ(take(), Log{"o"});
    EXPECT_TRUE(b->getToggleState());
    b->setToggleState(false, notifyNow);
    EXPECT_EQ(shared.getValue(), Var(false));
    delete b;
}

TEST_F(ButtonTest, AutoRepeatOnASteppedClock) {
    Button* b = make<TextButton>();
    b->setRepeatSpeed(300, 50);
    std::vector<int> clicks;
    int now = 0;
    b->onClick = [&] { clicks.push_back(now); };
    host.press(20, 20);
    Button::RepeatTimer* timer = b->getRepeatTimer();
    ASSERT_NE(timer, nullptr);
    // The clock steps 10 ms at a time; the timer fires once its interval has passed since it
    // was (re)started.
    int started = 0;
    for (now = 10; now <= 420; now += 10)
        if (timer->isTimerRunning() && now - started >= timer->getTimerInterval()) {
            started = now;
            timer->timerCallback();
        }
    EXPECT_EQ(clicks, (std::vector<int>{0, 300, 350, 400}));
    host.release(20, 20);
    EXPECT_FALSE(timer->isTimerRunning());
    EXPECT_EQ(clicks.size(), 4u);  // the release does not click again
    // Dragged outside, the next tick stops it.
    host.press(20, 20);
    host.move(200, 150);
    timer->timerCallback();
    EXPECT_FALSE(timer->isTimerRunning());
    EXPECT_EQ(clicks.size(), 5u);
    host.release(200, 150);
    b->setRepeatSpeed(-5, 0);
    EXPECT_EQ(b->getRepeatTimer(), nullptr);
    delete b;
}

TEST_F(ButtonTest, AccessibilityAndShortcuts) {
    Button* b = make<ToggleButton>();
    auto handler = b->createAccessibilityHandler();
    EXPECT_EQ(handler->getRole(), 1);
    handler->getActions().at(AccessibilityActionType::press)();
    EXPECT_TRUE(b->getToggleState());
    TextButton plain("p");
    EXPECT_EQ(plain.createAccessibilityHandler()->getRole(), 0);
    b->addShortcut(KeyPress('S', ModifierKeys::commandModifier, 's'));
    EXPECT_TRUE(b->isRegisteredForShortcut(KeyPress('S', ModifierKeys::commandModifier)));
    EXPECT_FALSE(b->isRegisteredForShortcut(KeyPress('S')));
    delete b;
}

namespace {

// A picture that is a filled rectangle of one colour.
struct Swatch : Drawable {
    explicit Swatch(int id) : id(id) {}
    Rectangle<float> getDrawableBounds() const override { return {0, 0, 10, 10}; }
    std::unique_ptr<Drawable> createCopy() const override { return std::make_unique<Swatch>(id); }
    void paintContent(Graphics&) const override {}
    int id;
};

int shown(const DrawableButton& b) {
    const auto* s = dynamic_cast<const Swatch*>(b.getCurrentImage());
    return s != nullptr ? s->id : -1;
}

}  // namespace

TEST_F(ButtonTest, DrawableButtonPictures) {
    DrawableButton b("d", DrawableButton::fitted);
    b.setBounds(0, 0, 100, 50);
    const Swatch normal(0), over(1), normalOn(4);
    b.setImages(&normal, &over);
    EXPECT_EQ(shown(b), 0);
    b.setState(Button::buttonOver);
    EXPECT_EQ(shown(b), 1);
    b.setState(Button::buttonDown);
    EXPECT_EQ(shown(b), 0);  // no down picture
    b.setToggleState(true, noNotification);
    EXPECT_EQ(shown(b), 0);  // on with only off pictures: the normal one
    b.setImages(&normal, &over, nullptr, nullptr, &normalOn);
    EXPECT_EQ(shown(b), 4);
    b.setEnabled(false);
    EXPECT_EQ(shown(b), 4);  // disabled with no disabled pictures
    b.setImages(nullptr);
    EXPECT_EQ(b.getCurrentImage(), nullptr);

    const struct {
        DrawableButton::ButtonStyle style;
        Rectangle<float> bounds;
    } areas[] = {
        {DrawableButton::fitted, {2, 2, 96, 46}},
        {DrawableButton::captionBelow, {2, 2, 96, 33.5f}},
        {DrawableButton::onButtonFace, {12, 12, 76, 26}},
    };
    for (const auto& a : areas) {
        DrawableButton styled("s", a.style);
        styled.setBounds(0, 0, 100, 50);
        EXPECT_EQ(styled.getImageBounds(), a.bounds) << int(a.style);
    }
}
