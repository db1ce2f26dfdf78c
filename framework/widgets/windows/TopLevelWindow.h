#pragma once
// A component that owns a native window and is listed, from construction to destruction, in
// the process-wide list of top-level windows. It asks for a titled window with minimise and
// close buttons and a shadow (0x1A9), transparent while set so (0x200).
#include "framework/gui/Component.h"
#include "framework/gui/ComponentPeer.h"

namespace morvel {

class TopLevelWindow : public Component {
public:
    // The largest side a window takes: a larger size would ask for a giant frame.
    static constexpr int kMaxSide = 16384;

    // With addToDesktop, goes on the desktop at once with this class's style word.
    TopLevelWindow(const String& name, bool addToDesktop);
    ~TopLevelWindow() override;

    // Shown: first put on the desktop when it has neither a window nor a parent, then fronted
    // with the focus.
    void setVisible(bool shouldBeVisible) override;
    // Transparent when asked (without a native parent), then made transient for the owner.
    void addToDesktop(int styleFlags, void* nativeParent = nullptr) override;
    void addToDesktop() { addToDesktop(getDesktopWindowStyleFlags(), nullptr); }
    virtual int getDesktopWindowStyleFlags() const;

    // Itself counts as none; the reference clears when the owner is destroyed.
    void setOwnerWindow(Component* owner);
    Component* getOwnerWindow() const { return owner_.getComponent(); }
    bool isWindowTransparent() const { return transparent_; }
    void setWindowTransparent(bool shouldBeTransparent);
    // The focused component is this window or inside it.
    bool isActiveWindow() const;

    static int getNumTopLevelWindows();
    static TopLevelWindow* getTopLevelWindow(int index);
    // The first listed window that is or holds the focused component; null when none.
    static TopLevelWindow* getActiveTopLevelWindow();

protected:
    // The window's own native window (not a parent's), or null.
    ComponentPeer* getOwnPeer() const { return isOnDesktop() ? getPeer() : nullptr; }
    // Holds the size to kMaxSide a side; true when it had to (the size was set again).
    bool limitSize();
    void resized() override { limitSize(); }

private:
    bool transparent_ = false;
    SafePointer<Component> owner_;
};

}  // namespace morvel
