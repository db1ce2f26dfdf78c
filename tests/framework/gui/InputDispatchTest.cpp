// The window peer's input dispatch, driven by direct listener calls on peers with recording
// views: capture, clicks, drags, modal blocking, wheel, keys and Tab, text, file drags, and
// components or peers destroyed inside their callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/gui/DragAndDrop.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/gui/MouseInputState.h"
#include "framework/gui/PointerGrabListener.h"
#include "tests/framework/gui/GuiTestSupport.h"

using namespace morvel;
using namespace guitest;

namespace {

using Log = std::vector<std::string>;

std::string describe(const std::string& tag, const char* what, const MouseEvent& e) {
    char text[160];
    std::snprintf(text, sizeof text, "%s.%s %g,%g n%d m%d d%d", tag.c_str(), what, double(e.position.x),
                  double(e.position.y), e.numberOfClicks, int(e.mods.flags), e.dragged ? 1 : 0);
    return text;
}

// Writes every input callback into the log; a hook can run inside the next one of a name.
class Rec : public Component, public FileDragAndDropTarget, public PointerGrabListener {
public:
    Rec(Log& log, std::string tag) : log_(log), tag_(std::move(tag)) { setVisible(true); }

    void onNext(std::string what, std::function<void()> hook) {
        hookName_ = std::move(what);
        hook_ = std::move(hook);
    }

    void mouseMove(const MouseEvent& e) override { note("move", e); }
    void mouseEnter(const MouseEvent& e) override { note("enter", e); }
    void mouseExit(const MouseEvent& e) override { note("exit", e); }
    void mouseDown(const MouseEvent& e) override { note("down", e); }
    void mouseDrag(const MouseEvent& e) override { note("drag", e); }
    void mouseUp(const MouseEvent& e) override { note("up", e); }
    void mouseDoubleClick(const MouseEvent& e) override { note("doubleClick", e); }
    void mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& w) override {
        char text[120];
        std::snprintf(text, sizeof text, " wheel %g,%g smooth%d", double(w.deltaX), double(w.deltaY),
                      w.isSmooth ? 1 : 0);
        note("wheel", e, text);
    }
    void mouseMagnify(const MouseEvent& e, float scale) override {
        note("magnify", e, " x" + std::to_string(int(scale * 100)));
    }
    void inputAttemptWhenModal() override { plain("inputAttempt"); }
    bool keyPressed(const KeyPress& k) override {
        const bool consume = consumeKeys;  // the hook may destroy this component
        plain("key " + k.getDescription().toStdString() + (KeyPress::isHeld(k.getKeyCode()) ? " held" : ""));
        return consume;
    }
    bool keyStateChanged(bool down) override {
        plain(std::string("keyState ") + (down ? "1" : "0"));
        return false;
    }
    bool textInput(const String& text) override {
        plain("text " + text.toStdString());
        return consumeText;
    }
    void modifierKeysChanged(const ModifierKeys& m) override { plain("modifiers m" + std::to_string(m.flags)); }
    void focusGained(FocusChangeType) override { plain("focusGained"); }
    void userTriedToCloseWindow() override { plain("close"); }

    bool isInterestedInFileDrag(const std::vector<String>&) override { return takesFiles; }
    void fileDragEnter(const std::vector<String>& f, int x, int y) override { files("fileEnter", f, x, y); }
    void fileDragMove(const std::vector<String>& f, int x, int y) override { files("fileMove", f, x, y); }
    void fileDragExit(const std::vector<String>& f) override { files("fileExit", f, -1, -1); }
    void filesDropped(const std::vector<String>& f, int x, int y) override { files("dropped", f, x, y); }
    bool acceptsFileDropAt(const std::vector<String>&, int, int y) override { return y < refusesFilesFrom; }
    void pointerGrabLost() override { plain("grabLost"); }

    bool consumeKeys = false, consumeText = false, takesFiles = false;
    int refusesFilesFrom = 1 << 30;  // local y from which a drop is not taken

private:
    void note(const char* what, const MouseEvent& e, const std::string& extra = {}) {
        record(what, describe(tag_, what, e) + extra);
    }
    void plain(const std::string& what) { record(what.substr(0, what.find(' ')), tag_ + "." + what); }
    void files(const char* what, const std::vector<String>& f, int x, int y) {
        std::string line = tag_ + "." + what;
        for (const String& name : f)
            line += " " + name.toStdString();
        if (x >= 0)
            line += " @" + std::to_string(x) + "," + std::to_string(y);
        record(what, line);
    }
    void record(const std::string& what, const std::string& line) {
        log_.push_back(line);
        if (hook_ && what == hookName_) {
            auto hook = std::move(hook_);
            hook_ = nullptr;
            hook();  // may destroy this component
        }
    }

    Log& log_;
    std::string tag_;
    std::string hookName_;
    std::function<void()> hook_;
};

class RecListener : public MouseListener {
public:
    RecListener(Log& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
    void mouseDown(const MouseEvent& e) override { log_.push_back(describe(tag_, "down", e)); }
    void mouseUp(const MouseEvent& e) override { log_.push_back(describe(tag_, "up", e)); }

private:
    Log& log_;
    std::string tag_;
};

class RecKeyListener : public KeyListener {
public:
    RecKeyListener(Log& log, bool consume) : log_(log), consume_(consume) {}
    bool keyPressed(const KeyPress& k, Component* origin) override {
        log_.push_back("KL.key " + k.getDescription().toStdString() + " from " + origin->getName().toStdString());
        return consume_;
    }

private:
    Log& log_;
    bool consume_;
};

// Window W (200 x 100) holding A (left half) and B (right half); a second window V (holding
// C) and a modal dialog M are made on demand.
struct Scene {
    explicit Scene(Log& l) : log(l) {
        w = std::make_unique<Rec>(log, "W");
        a = std::make_unique<Rec>(log, "A");
        b = std::make_unique<Rec>(log, "B");
        a->setName("A");
        b->setName("B");
        a->setBounds(0, 0, 100, 100);
        b->setBounds(100, 0, 100, 100);
        w->addChildComponent(a.get());
        w->addChildComponent(b.get());
        w->setBounds(0, 0, 200, 100);
        w->addToDesktop(0);
    }
    ~Scene() {
        ModalComponentManager::getInstance().cancelAllModalComponents();
        drainMessages();
    }
    ComponentPeer& peer() const { return *w->getPeer(); }
    ComponentPeer& secondWindow() {
        v = std::make_unique<Rec>(log, "V");
        c = std::make_unique<Rec>(log, "C");
        c->setBounds(10, 10, 50, 50);
        v->addChildComponent(c.get());
        v->setBounds(0, 0, 100, 100);
        v->addToDesktop(0);
        return *v->getPeer();
    }
    void openModal() {
        m = std::make_unique<Rec>(log, "M");
        m->setBounds(0, 0, 50, 50);
        m->addToDesktop(0);
        m->enterModalState(false);
    }

    Log& log;
    std::unique_ptr<Rec> w, a, b, v, c, m;
};

constexpr Modifiers kNone{};
constexpr Modifiers kShift{false, false, true, false, false};
constexpr Modifiers kOption{true, false, false, false, false};
constexpr Modifiers kCommand{false, false, false, true, true};
constexpr Modifiers kAll{true, true, true, true, true};

class InputDispatchTest : public ::testing::Test {
protected:
    void TearDown() override {
        ComponentPeer::setUnhandledKeyHandler({});
        KeyPress::releaseAllHeld();
        drainMessages();
    }
    RecordingPlatform platform;
};

struct Case {
    const char* name;
    std::function<void(Scene&)> run;
    Log expected;
};

}  // namespace

TEST_F(InputDispatchTest, MouseCases) {
    const Case cases[] = {
        {"a click count of 2 adds a double click; 3 does not",
         [](Scene& s) {
             s.peer().onMouseDown(MouseButton::left, 10, 20, kNone, 2);
             s.peer().onMouseUp(MouseButton::left, 10, 20, kNone);
             s.peer().onMouseDown(MouseButton::left, 10, 20, kNone, 3);
         },
         {"A.down 10,20 n2 m32 d0", "A.doubleClick 10,20 n2 m32 d0", "A.up 10,20 n2 m32 d0", "A.enter 10,20 n1 m0 d0",
          "A.down 10,20 n3 m32 d0"}},
        {"two buttons keep the capture until the last is released",
         [](Scene& s) {
             s.peer().onMouseMove(10, 10, kNone);
             s.peer().onMouseDown(MouseButton::left, 10, 10, kNone, 1);
             s.peer().onMouseMove(150, 10, kNone);
             s.peer().onMouseDown(MouseButton::right, 150, 10, kNone, 1);
             s.peer().onMouseUp(MouseButton::left, 150, 10, kNone);
             s.peer().onMouseUp(MouseButton::right, 150, 10, kNone);
         },
         {"A.enter 10,10 n1 m0 d0", "A.move 10,10 n1 m0 d0", "A.down 10,10 n1 m32 d0", "A.drag 150,10 n1 m32 d1",
          "A.up 150,10 n1 m64 d1", "A.exit 150,10 n1 m0 d1", "B.enter 50,10 n1 m0 d1"}},
        {"a drag released outside the window leaves nothing under the mouse",
         [](Scene& s) {
             s.peer().onMouseMove(10, 10, kNone);
             s.peer().onMouseDown(MouseButton::left, 10, 10, kNone, 1);
             s.peer().onMouseMove(240, 130, kNone);
             s.peer().onMouseUp(MouseButton::left, 240, 130, kNone);
             s.peer().onMouseMove(150, 10, kNone);
         },
         {"A.enter 10,10 n1 m0 d0", "A.move 10,10 n1 m0 d0", "A.down 10,10 n1 m32 d0", "A.drag 240,130 n1 m32 d1",
          "A.up 240,130 n1 m32 d1", "A.exit 240,130 n1 m0 d1", "B.enter 50,10 n1 m0 d1", "B.move 50,10 n1 m0 d1"}},
        {"the drag threshold is more than 2.0 points",
         [](Scene& s) {
             s.peer().onMouseDown(MouseButton::left, 10, 10, kNone, 1);
             s.peer().onMouseMove(12, 10, kNone);
             s.peer().onMouseMove(10, 12, kNone);
             s.peer().onMouseMove(12.01f, 10, kNone);
         },
         {"A.down 10,10 n1 m32 d0", "A.drag 12,10 n1 m32 d0", "A.drag 10,12 n1 m32 d0", "A.drag 12.01,10 n1 m32 d1"}},
        {"a modal dialog is told of a click and the wheel is dropped",
         [](Scene& s) {
             s.openModal();
             s.peer().onMouseDown(MouseButton::left, 10, 10, kNone, 1);
             s.peer().onMouseUp(MouseButton::left, 10, 10, kNone);
             s.peer().onWheelAt(10, 10, 0, 50, true, kNone);
             s.peer().onZoom(1.5f);
         },
         {"M.inputAttempt"}},
        {"wheel deltas: 50 points of a trackpad and one notch both give 1.0",
         [](Scene& s) {
             s.peer().onWheelAt(150, 40, 25, 50, true, kShift);
             s.peer().onWheelAt(150, 40, 0, -50, false, kNone);
             s.peer().onZoom(1.25f);
         },
         {"B.wheel 50,40 n1 m1 d0 wheel 0.5,1 smooth1", "B.wheel 50,40 n1 m0 d0 wheel 0,-1 smooth0",
          "B.magnify 50,40 n1 m0 d0 x125"}},
        {"modifier bits in order and with the held buttons",
         [](Scene& s) {
             s.peer().onMouseDown(MouseButton::other, 150, 5, kAll, 1);
             s.peer().onModifiersChanged(kShift);
             s.peer().onMouseUp(MouseButton::other, 150, 5, kOption);
             s.peer().onModifiersChanged(kOption);
         },
         {"B.down 50,5 n1 m159 d0", "B.modifiers m129", "B.up 50,5 n1 m132 d0", "B.enter 50,5 n1 m4 d0",
          "B.modifiers m4"}},
        {"moving into another window sends the old component an exit far away",
         [](Scene& s) {
             ComponentPeer& other = s.secondWindow();
             s.peer().onMouseMove(10, 10, kNone);
             other.onMouseMove(20, 20, kNone);
             other.onMouseExit();
         },
         {"A.enter 10,10 n1 m0 d0", "A.move 10,10 n1 m0 d0", "A.exit -1e+06,-1e+06 n1 m0 d0", "C.enter 10,10 n1 m0 d0",
          "C.move 10,10 n1 m0 d0", "C.exit 10,10 n1 m0 d0"}},
        {"exit is withheld while a button is held",
         [](Scene& s) {
             s.peer().onMouseMove(10, 10, kNone);
             s.peer().onMouseDown(MouseButton::left, 10, 10, kNone, 1);
             s.peer().onMouseExit();
             s.peer().onMouseUp(MouseButton::left, 10, 10, kNone);
             s.peer().onMouseExit();
         },
         {"A.enter 10,10 n1 m0 d0", "A.move 10,10 n1 m0 d0", "A.down 10,10 n1 m32 d0", "A.up 10,10 n1 m32 d0",
          "A.exit 10,10 n1 m0 d0"}},
        {"destroying the peer inside mouseDown stops the dispatch",
         [](Scene& s) {
             s.a->onNext("down", [&s] { s.w->removeFromDesktop(); });
             s.peer().onMouseDown(MouseButton::left, 10, 10, kNone, 2);
         },
         {"A.down 10,10 n2 m32 d0"}},
        {"destroying the target inside mouseDown stops the dispatch",
         [](Scene& s) {
             s.a->onNext("down", [&s] { s.a.reset(); });
             s.peer().onMouseDown(MouseButton::left, 10, 10, kNone, 2);
             s.peer().onMouseUp(MouseButton::left, 10, 10, kNone);
         },
         {"A.down 10,10 n2 m32 d0", "W.enter 10,10 n1 m0 d0"}},
        {"a peer that ignores the mouse sends nothing",
         [](Scene& s) {
             auto popup = std::make_unique<Rec>(s.log, "P");
             popup->setBounds(0, 0, 50, 50);
             popup->addToDesktop(ComponentPeer::windowIgnoresMouseClicks);
             popup->getPeer()->onMouseMove(5, 5, kNone);
             popup->getPeer()->onMouseDown(MouseButton::left, 5, 5, kNone, 1);
             popup->getPeer()->onWheelAt(5, 5, 0, 50, false, kNone);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        {
            Scene scene(log);
            c.run(scene);
        }
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(InputDispatchTest, MouseListenersAtEveryLevel) {
    Log log;
    Scene s(log);
    RecListener nested(log, "Lnested"), direct(log, "Ldirect"), own(log, "Lown");
    s.w->addMouseListener(&nested, true);
    s.w->addMouseListener(&direct, false);
    s.a->addMouseListener(&own, false);
    s.a->addMouseListener(s.a.get(), false);  // a listener that is the component itself is skipped
    s.a->setRepaintsOnMouseActivity(true);
    s.peer().performAnyPendingRepaintsNow();
    s.peer().onMouseDown(MouseButton::left, 30, 40, kNone, 1);
    EXPECT_EQ(log, (Log{"A.down 30,40 n1 m32 d0", "Lown.down 30,40 n1 m32 d0", "Lnested.down 30,40 n1 m32 d0"}));
    EXPECT_EQ(s.peer().getDirtyRegion().getRegion().rectangles, (std::vector<Rectangle<int>>{{0, 0, 100, 100}}));

    // A listener that removes a later one during the walk: the removed one is not called.
    struct Remover : MouseListener {
        Component* from;
        MouseListener* victim;
        void mouseUp(const MouseEvent&) override { from->removeMouseListener(victim); }
    } remover;
    remover.from = s.w.get();
    remover.victim = &nested;
    s.w->removeMouseListener(&nested);
    s.w->addMouseListener(&remover, true);
    s.w->addMouseListener(&nested, true);
    log.clear();
    s.peer().onMouseUp(MouseButton::left, 30, 40, kNone);
    EXPECT_EQ(log, (Log{"A.up 30,40 n1 m32 d0", "Lown.up 30,40 n1 m32 d0", "A.enter 30,40 n1 m0 d0"}));
}

TEST_F(InputDispatchTest, KeyCases) {
    const auto focusA = [](Scene& s) {
        s.a->setWantsKeyboardFocus(true);
        s.b->setWantsKeyboardFocus(true);
        s.a->grabKeyboardFocus();
        s.log.clear();
    };
    const Case cases[] = {
        {"a key walks from the focused component up; held only after the dispatch",
         [&](Scene& s) {
             focusA(s);
             EXPECT_FALSE(s.peer().onKey(Key(int(Key::letterA) + 18), true, false, kCommand));
             EXPECT_TRUE(KeyPress::isHeld('S'));
             EXPECT_FALSE(s.peer().onKey(Key(int(Key::letterA) + 18), false, false, kCommand));
             EXPECT_FALSE(KeyPress::isHeld('S'));
         },
         {"A.key cmd + S", "W.key cmd + S", "A.keyState 0", "W.keyState 0"}},
        {"a key listener consumes before the component",
         [&](Scene& s) {
             focusA(s);
             auto listener = std::make_shared<RecKeyListener>(s.log, true);
             s.w->addKeyListener(listener.get());
             EXPECT_TRUE(s.peer().onKey(Key::f1, true, false, kNone));
             s.w->removeKeyListener(listener.get());
         },
         {"A.key F1", "KL.key F1 from A"}},
        {"an unconsumed key goes to the unhandled-key handler",
         [&](Scene& s) {
             focusA(s);
             ComponentPeer::setUnhandledKeyHandler([&s](const KeyPress& k) {
                 s.log.push_back("handler " + k.getDescription().toStdString());
                 return true;
             });
             EXPECT_TRUE(s.peer().onKey(Key::escape, true, false, kNone));
         },
         {"A.key escape", "W.key escape", "handler escape"}},
        {"Tab in a pop-up with nothing focused gives focus to the default component",
         [](Scene& s) {
             auto popup = std::make_unique<Rec>(s.log, "P");
             auto child = std::make_unique<Rec>(s.log, "Q");
             child->setBounds(0, 0, 10, 10);
             child->setWantsKeyboardFocus(true);
             popup->addChildComponent(child.get());
             popup->setBounds(0, 0, 50, 50);
             popup->addToDesktop(ComponentPeer::windowIsTemporary);
             EXPECT_TRUE(popup->getPeer()->onKey(Key::tab, true, false, kNone));
             EXPECT_EQ(Component::getCurrentlyFocusedComponent(), child.get());
             Component::unfocusAllComponents();
         },
         {"P.key tab", "Q.focusGained"}},
        {"Tab and Shift-Tab move focus; Option-Tab and Command-Tab do not",
         [&](Scene& s) {
             focusA(s);
             EXPECT_TRUE(s.peer().onKey(Key::tab, true, false, kNone));
             EXPECT_EQ(Component::getCurrentlyFocusedComponent(), s.b.get());
             EXPECT_TRUE(s.peer().onKey(Key::tab, true, false, kShift));
             EXPECT_EQ(Component::getCurrentlyFocusedComponent(), s.a.get());
             EXPECT_FALSE(s.peer().onKey(Key::tab, true, false, kOption));
             EXPECT_FALSE(s.peer().onKey(Key::tab, true, false, kCommand));
             EXPECT_EQ(Component::getCurrentlyFocusedComponent(), s.a.get());
         },
         {"A.key tab", "W.key tab", "B.focusGained", "B.key shift + tab held", "W.key shift + tab held",
          "A.focusGained", "A.key alt + tab held", "W.key alt + tab held", "A.key cmd + tab held",
          "W.key cmd + tab held"}},
        {"a key while a modal dialog blocks goes to the dialog and is consumed",
         [&](Scene& s) {
             focusA(s);
             s.openModal();
             s.log.clear();
             EXPECT_TRUE(s.peer().onKey(Key::letterA, true, false, kNone));
             EXPECT_TRUE(s.peer().onText("x"));
             EXPECT_FALSE(s.peer().onCloseRequest());
         },
         {"M.key A"}},
        {"text walks up until consumed; a key without a code is not dispatched",
         [&](Scene& s) {
             focusA(s);
             s.w->consumeText = true;
             EXPECT_TRUE(s.peer().onText("\xC3\xA7"));
             EXPECT_FALSE(s.peer().onKey(Key::none, true, false, kNone));
             EXPECT_FALSE(s.peer().onCloseRequest());
         },
         {"A.text \xC3\xA7", "W.text \xC3\xA7", "W.close"}},
        {"the target destroyed by its key counts as consumed",
         [&](Scene& s) {
             focusA(s);
             s.a->onNext("key", [&s] { s.a.reset(); });
             EXPECT_TRUE(s.peer().onKey(Key::space, true, false, kNone));
         },
         {"A.key space"}},
        {"gaining focus gives the owner focus; losing it releases held keys",
         [&](Scene& s) {
             s.a->setWantsKeyboardFocus(true);
             s.peer().onFocus(true);
             s.peer().onKey(Key::letterA, true, false, kNone);
             s.peer().onFocus(false);
             EXPECT_FALSE(KeyPress::isHeld('A'));
         },
         {"A.focusGained", "A.key A", "W.key A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        {
            Scene scene(log);
            c.run(scene);
            Component::unfocusAllComponents();
            ComponentPeer::setUnhandledKeyHandler({});
            KeyPress::releaseAllHeld();
        }
        EXPECT_EQ(log, c.expected);
    }
}

// The pointer taken from the window under a held button: the holder hears it once, the rest of
// the drag and the release reach nobody, and the next press starts afresh.
TEST_F(InputDispatchTest, ALostPointerGrabEndsThePressWithoutARelease) {
    Log log;
    Scene s(log);
    ComponentPeer& peer = s.peer();
    peer.onMouseDown(MouseButton::left, 120, 30, kNone, 1);
    peer.onMouseMove(130, 30, kNone);
    log.clear();
    peer.onPointerGrabLost();
    peer.onPointerGrabLost();  // nothing held any more
    EXPECT_FALSE(s.b->isMouseButtonDown());
    peer.onMouseMove(140, 30, kNone);
    peer.onMouseUp(MouseButton::left, 140, 30, kNone);
    peer.onMouseDown(MouseButton::left, 150, 30, kNone, 1);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "B.grabLost");
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("B.up"); }), 0);
    EXPECT_TRUE(log.back().starts_with("B.down 50,30")) << log.back();
}

TEST_F(InputDispatchTest, FileDragOrder) {
    Log log;
    Scene s(log);
    s.b->takesFiles = true;
    ComponentPeer& peer = s.peer();
    const std::vector<std::filesystem::path> files{"/tmp/a b.mov", "/tmp/\xC3\xA7.wav"};
    peer.onFilesDragMove(files, 10, 10);   // over A: nobody is interested
    peer.onFilesDragMove(files, 120, 30);  // into B
    peer.onFilesDragMove(files, 130, 40);
    peer.onFilesDragMove(files, 20, 40);  // back over A
    const std::string names = " /tmp/a b.mov /tmp/\xC3\xA7.wav";
    EXPECT_EQ(log, (Log{"B.fileEnter" + names + " @20,30", "B.fileMove" + names + " @30,40", "B.fileExit" + names}));
    peer.onMouseMove(150, 50, kNone);
    log.clear();
    peer.onFilesHover(true);  // at the last mouse position, with the stored files
    peer.onFilesHover(false);
    peer.onFilesDropped({"/x"}, 199, 99);
    EXPECT_EQ(log, (Log{"B.fileEnter" + names + " @50,50", "B.fileExit" + names, "B.dropped /x @99,99"}));

    // Each move and the drop answer whether the point takes the files; a refused drop still
    // reaches the target, which may say why.
    s.b->refusesFilesFrom = 50;
    log.clear();
    EXPECT_FALSE(peer.onFilesDragMove(files, 10, 10));  // over A: nobody is interested
    EXPECT_TRUE(peer.onFilesDragMove(files, 120, 30));
    EXPECT_FALSE(peer.onFilesDragMove(files, 120, 60));
    EXPECT_FALSE(peer.onFilesDropped(files, 120, 60));
    EXPECT_TRUE(peer.onFilesDropped(files, 120, 30));
    EXPECT_EQ(log, (Log{"B.fileEnter" + names + " @20,30", "B.fileMove" + names + " @20,60",
                        "B.dropped" + names + " @20,60", "B.dropped" + names + " @20,30"}));
    s.b->refusesFilesFrom = 1 << 30;

    // A modal dialog blocks the drop.
    s.openModal();
    log.clear();
    peer.onFilesDragMove(files, 120, 30);
    peer.onFilesDropped(files, 120, 30);
    EXPECT_TRUE(log.empty());
}
