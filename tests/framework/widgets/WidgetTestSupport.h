#pragma once
// What the headless widget tests share: a window on the recording platform to put widgets in
// and to drive with native mouse and key reports, as the platform layer would send them.
#include "framework/gui/ComponentPeer.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace widgettest {

using namespace morvel;

// A shown window on the desktop (a recording view).
struct Host : Component {
    explicit Host(int width = 300, int height = 200) {
        setBounds(0, 0, width, height);
        setVisible(true);
        addToDesktop(0);
    }
    ComponentPeer& peer() { return *getPeer(); }
    void move(float x, float y, Modifiers m = {}) { peer().onMouseMove(x, y, m); }
    void press(float x, float y, MouseButton b = MouseButton::left, Modifiers m = {}) {
        peer().onMouseDown(b, x, y, m, 1);
    }
    void release(float x, float y, MouseButton b = MouseButton::left, Modifiers m = {}) {
        peer().onMouseUp(b, x, y, m);
    }
    // Whether something asked for a repaint since the last call (which paints it away).
    bool repainted() {
        const bool dirty = !peer().getDirtyRegion().isEmpty();
        peer().performAnyPendingRepaintsNow();
        return dirty;
    }
};

inline Modifiers superKey() {
    Modifiers m;
    m.control = true;  // Super is Control here
    return m;
}

inline Modifiers ctrlKey() {
    Modifiers m;
    m.command = m.shortcut = true;  // Ctrl is Command here
    return m;
}

}  // namespace widgettest
