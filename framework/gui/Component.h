#pragma once
// The base of every element of the user interface: a rectangle inside its parent with
// children in z-order (first = backmost), an optional transform, visibility, enablement and
// flags. It receives mouse and key callbacks, paints through Graphics and tells listeners of
// changes. A component without a parent can go on the desktop, which gives it a native window
// (ComponentPeer). Message thread only.
//
// Callbacks may destroy the component they are called on, remove listeners or change the
// tree. Every notification therefore iterates over copies (of listeners and of children),
// calls a listener only while it is still registered, and stops as soon as a safe pointer
// shows the sender gone.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/String.h"
#include "framework/graphics/colour/Colour.h"
#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/image/Image.h"
#include "framework/gui/InputTypes.h"
#include "framework/gui/MouseEvent.h"

namespace morvel {

class AccessibilityHandler;
class CachedComponentImage;
class ComponentListener;
class ComponentPeer;
class Graphics;
class KeyListener;
class KeyPress;
class LookAndFeelBase;
enum class WindowKind : std::int32_t;  // NativeView.h

// The owner's own key/value texts.
using ComponentProperties = std::map<String, String>;

class Component : public MouseListener {
public:
    // A weak reference that reads null once its component has been destroyed.
    template <class T = Component>
    class SafePointer {
    public:
        SafePointer() = default;
        SafePointer(T* component) : cell_(component != nullptr ? component->weakCell_ : nullptr) {}
        SafePointer& operator=(T* component) { return *this = SafePointer(component); }
        T* getComponent() const { return cell_ != nullptr ? static_cast<T*>(*cell_) : nullptr; }
        operator T*() const { return getComponent(); }
        T* operator->() const { return getComponent(); }

    private:
        std::shared_ptr<Component*> cell_;
    };

    struct MouseListenerEntry {
        MouseListener* listener = nullptr;
        bool wantsEventsForAllNestedChildren = false;
    };

    Component();
    explicit Component(const String& name);
    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // ---- Virtual operations ----
    // Passed on, made relative, to an enabled parent.
    void mouseWheelMove(const MouseEvent& event, const MouseWheelDetails& wheel) override;
    void mouseMagnify(const MouseEvent& event, float scaleFactor) override;
    virtual void setName(const String& newName);
    // Default: true when the component intercepts clicks, else when a visible child holds the
    // point.
    virtual bool hitTest(int x, int y);
    virtual void setVisible(bool shouldBeVisible);
    virtual void paint(Graphics&) {}
    virtual void paintOverChildren(Graphics&) {}
    virtual void resized() {}
    virtual void moved() {}
    virtual void childrenChanged() {}
    virtual void childBoundsChanged(Component*) {}
    virtual void parentSizeChanged() {}
    virtual void parentHierarchyChanged() {}
    virtual void visibilityChanged() {}
    virtual void enablementChanged() {}
    virtual void lookAndFeelChanged() {}
    virtual void colourChanged() {}
    virtual void broughtToFront() {}
    virtual void userTriedToCloseWindow() {}
    virtual bool keyPressed(const KeyPress&) { return false; }
    virtual bool keyStateChanged(bool /*isKeyDown*/) { return false; }
    virtual bool textInput(const String&) { return false; }
    virtual void modifierKeysChanged(const ModifierKeys& modifiers);
    virtual void focusGained(FocusChangeType) {}
    virtual void focusLost(FocusChangeType) {}
    virtual void focusOfChildComponentChanged(FocusChangeType) {}
    // Gives the component a native window with the style flags (see ComponentPeer), inside a
    // native parent view when one is given; a second call re-creates the window.
    virtual void addToDesktop(int styleFlags, void* nativeParent = nullptr);
    // What the native window made for this component is to the window manager (normal).
    virtual WindowKind getDesktopWindowKind() const;
    virtual bool canModalEventBeSentToComponent(const Component*) { return false; }
    virtual void inputAttemptWhenModal();
    // A new handler with role 23 for this component; the caller owns it.
    virtual std::unique_ptr<AccessibilityHandler> createAccessibilityHandler();

    // ---- Plain fields ----
    const String& getName() const { return name_; }
    const String& getComponentID() const { return componentID_; }
    void setComponentID(const String& id) { componentID_ = id; }
    const String& getTitle() const { return title_; }
    void setTitle(const String& title) { title_ = title; }
    const String& getDescription() const { return description_; }
    void setDescription(const String& description) { description_ = description; }
    const String& getHelpText() const { return helpText_; }
    void setHelpText(const String& helpText) { helpText_ = helpText; }
    ComponentProperties& getProperties() { return properties_; }
    const ComponentProperties& getProperties() const { return properties_; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool getWantsKeyboardFocus() const { return wantsKeyboardFocus_; }
    void setWantsKeyboardFocus(bool wants) { wantsKeyboardFocus_ = wants; }
    bool getMouseClickGrabsKeyboardFocus() const { return clickGrabsFocus_; }
    void setMouseClickGrabsKeyboardFocus(bool grabs) { clickGrabsFocus_ = grabs; }
    bool getRepaintsOnMouseActivity() const { return repaintsOnMouseActivity_; }
    void setRepaintsOnMouseActivity(bool repaints) { repaintsOnMouseActivity_ = repaints; }
    // Non-zero: focus traversal stays inside this component.
    std::uint32_t getFocusContainerType() const { return focusContainer_; }
    bool isFocusContainer() const { return focusContainer_ != 0; }
    void setFocusContainer(std::uint32_t type) { focusContainer_ = type; }
    void setFocusContainer(bool isContainer) { focusContainer_ = isContainer ? 1u : 0u; }
    // A rank among siblings for traversal; 0 or less means none.
    int getExplicitFocusOrder() const { return explicitFocusOrder_; }
    void setExplicitFocusOrder(int order) { explicitFocusOrder_ = order; }
    MouseCursor getMouseCursor() const { return cursor_; }
    // Updates the displayed cursor when the mouse is over this component or a descendant.
    void setMouseCursor(MouseCursor cursor);

    // ---- Tree ----
    Component* getParentComponent() const { return parent_; }
    int getNumChildComponents() const { return int(children_.size()); }
    Component* getChildComponent(int index) const;
    const std::vector<Component*>& getChildren() const { return children_; }
    // Index -1 (or any out of the allowed range) puts the child as far in front as its
    // always-on-top flag allows.
    void addChildComponent(Component* child, int zOrder = -1);
    void addChildComponent(Component& child, int zOrder = -1) { addChildComponent(&child, zOrder); }
    void addAndMakeVisible(Component* child, int zOrder = -1);
    void addAndMakeVisible(Component& child, int zOrder = -1) { addAndMakeVisible(&child, zOrder); }
    // The removed child, or null for an index out of range.
    Component* removeChildComponent(int index);
    void removeChildComponent(Component* child);
    void removeAllChildren();
    int getIndexOfChildComponent(const Component* child) const;
    Component* findChildWithID(const String& id) const;
    Component* getTopLevelComponent();
    const Component* getTopLevelComponent() const;
    // True for a descendant at any depth (false for itself and for null).
    bool isParentOf(const Component* other) const;

    // ---- Z-order ----
    void toFront(bool shouldGrabKeyboardFocus);
    void toBack();
    void toBehind(Component* other);
    bool isAlwaysOnTop() const { return alwaysOnTop_; }
    bool isTopMostLevel() const { return topMost_; }
    void setAlwaysOnTop(bool shouldStayOnTop, bool topMost = false);
    // The window level and alpha of the flags, again, on an existing peer.
    void applyDesktopWindowSettings();

    // ---- State ----
    bool isVisible() const { return visible_; }
    // Visible with every ancestor, and the top-level component on the desktop.
    bool isShowing() const;
    void setEnabled(bool shouldBeEnabled);
    // Enabled with every ancestor.
    bool isEnabled() const;
    float getAlpha() const { return alpha_; }
    void setAlpha(float newAlpha);

    // ---- Listeners ----
    void addComponentListener(ComponentListener* listener);
    void removeComponentListener(ComponentListener* listener);
    // Registering again updates the flag and moves the entry to the end.
    void addMouseListener(MouseListener* listener, bool wantsEventsForAllNestedChildren);
    void removeMouseListener(MouseListener* listener);
    const std::vector<MouseListenerEntry>& getMouseListeners() const { return mouseListeners_; }
    void addKeyListener(KeyListener* listener);
    void removeKeyListener(KeyListener* listener);
    const std::vector<KeyListener*>& getKeyListeners() const { return keyListeners_; }

    // ---- Mouse state ----
    bool isMouseOver(bool includeChildren = false) const;
    bool isMouseButtonDown(bool includeChildren = false) const;
    Point<int> getMouseXYRelative() const;

    // ---- Look-and-feel and colours ----
    // The look-and-feel set here or on the nearest ancestor, else the process-wide default.
    LookAndFeelBase& getLookAndFeel() const;
    void setLookAndFeel(LookAndFeelBase* newLookAndFeel);
    void setColour(int colourId, Colour colour);
    void removeColour(int colourId);
    bool isColourSpecified(int colourId) const { return colours_.count(colourId) != 0; }
    // Own map, then (with inherit) the ancestors' maps, then a look-and-feel: the own one
    // without inherit, the top-level's (or the default) with it.
    Colour findColour(int colourId, bool inheritFromParent = false) const;

    // ---- Desktop ----
    void removeFromDesktop();
    bool isOnDesktop() const { return peer_ != nullptr; }
    // The top-level component's peer, or null.
    ComponentPeer* getPeer() const;

    // ---- Modal state ----
    void enterModalState(bool shouldTakeFocus = true, std::function<void(int)> callback = {},
                         bool deleteWhenDismissed = false);
    void exitModalState(int returnValue = 0);
    bool isCurrentlyModal(bool onlyConsiderForemostModalComponent = true) const;
    bool isCurrentlyBlockedByAnotherModalComponent() const;
    static Component* getCurrentlyModalComponent(int index = 0);
    static int getNumCurrentlyModalComponents();

    // ---- Geometry ----
    int getX() const { return bounds_.x; }
    int getY() const { return bounds_.y; }
    int getWidth() const { return bounds_.width; }
    int getHeight() const { return bounds_.height; }
    int getRight() const { return bounds_.getRight(); }
    int getBottom() const { return bounds_.getBottom(); }
    Point<int> getPosition() const { return bounds_.getPosition(); }
    const Rectangle<int>& getBounds() const { return bounds_; }
    Rectangle<int> getLocalBounds() const { return {0, 0, bounds_.width, bounds_.height}; }
    const AffineTransform& getTransform() const { return transform_; }
    bool isTransformed() const { return transformed_; }
    void setBounds(int x, int y, int width, int height);
    void setBounds(const Rectangle<int>& r) { setBounds(r.x, r.y, r.width, r.height); }
    void setSize(int width, int height) { setBounds(bounds_.x, bounds_.y, width, height); }
    void setTopLeftPosition(int x, int y) { setBounds(x, y, bounds_.width, bounds_.height); }
    // Fractions of the parent's size (nothing without a parent); halves round away from zero.
    void setBoundsRelative(float x, float y, float width, float height);
    void setCentreRelative(float x, float y);
    void centreWithSize(int width, int height);
    void setTransform(const AffineTransform& transform);
    // The bounds, or the transformed local rectangle widened to integers, in the parent.
    Rectangle<int> getBoundsInParent() const;
    Rectangle<int> getScreenBounds() const;
    Point<float> pointToParent(Point<float> p) const;
    Point<float> pointFromParent(Point<float> p) const;
    // A point of the source (a screen point when the source is null) in this component.
    Point<float> getLocalPoint(const Component* source, Point<float> p) const;
    Point<int> getLocalPoint(const Component* source, Point<int> p) const;
    // Two corners converted; the floor-to-ceiling rectangle between them.
    Rectangle<int> getLocalArea(const Component* source, const Rectangle<int>& area) const;
    Point<float> getLocalPointInScreen(Point<float> p) const;
    Point<int> localPointToGlobal(Point<int> p) const;

    // ---- Hit testing ----
    bool contains(Point<float> p);
    // The frontmost visible component at the point (local coordinates), or null.
    Component* getComponentAt(Point<float> p);
    Component* getComponentAt(int x, int y) { return getComponentAt(Point<float>{float(x), float(y)}); }
    void setInterceptsMouseClicks(bool allowClicksOnThis, bool allowClicksOnChildren);
    bool getInterceptsMouseClicks() const { return interceptsClicks_; }
    bool getChildrenInterceptMouseClicks() const { return childrenInterceptClicks_; }

    // ---- Repainting and painting ----
    void repaint();
    void repaint(const Rectangle<int>& area);
    void repaint(int x, int y, int width, int height) { repaint(Rectangle<int>{x, y, width, height}); }
    // Carries an already clipped rectangle up to the window.
    void internalRepaint(const Rectangle<int>& area);
    // Inside a layer of the alpha unless ignoreAlphaLevel; through the cached image when
    // buffered.
    void paintEntireComponent(Graphics& g, bool ignoreAlphaLevel);
    void paintComponentAndChildren(Graphics& g);
    void setBufferedToImage(bool shouldBeBuffered);
    bool isBufferedToImage() const { return cachedImage_ != nullptr; }
    CachedComponentImage* getCachedComponentImage() const { return cachedImage_.get(); }
    Image createComponentSnapshot(Rectangle<int> area, bool clipImageToComponentBounds = true, float scale = 1.0f);

    // ---- Keyboard focus ----
    static Component* getCurrentlyFocusedComponent();
    bool hasKeyboardFocus(bool trueIfChildIsFocused) const;
    void grabKeyboardFocus();
    void giveAwayKeyboardFocus();
    static void unfocusAllComponents();
    void moveKeyboardFocusToSibling(bool moveToNext);

private:
    friend class ComponentPeer;

    void sendHierarchyChange();
    void sendVisibilityChange();
    void sendEnablementChange();
    void sendLookAndFeelChange();
    // The index a child may take in this component's list (without `excluded`).
    int insertionLimit(const Component& child) const;
    void takeFromParentList(Component& child);
    void repaintParentArea();
    // Holder is this component or a descendant.
    bool holdsOrContainsFocus() const;
    void focusLeavesHiddenOrDisabled();
    void grabFocusInternal();
    void applyWindowLevelAndAlpha();
    template <class Listener, class Call>
    void callListeners(const std::vector<Listener*>& list, Call call);

    String name_, componentID_, title_, description_, helpText_;
    ComponentProperties properties_;
    Component* parent_ = nullptr;
    std::vector<Component*> children_;
    // Raised by every change of children_: a walk over a copy of the list checks a child is
    // still listed only when it has changed meanwhile.
    std::uint64_t childListVersion_ = 0;
    Rectangle<int> bounds_;
    AffineTransform transform_;
    bool transformed_ = false;  // the transform is not the identity (asked on every hit test)
    float alpha_ = 1.0f;
    bool visible_ = false;
    bool enabled_ = true;
    bool opaque_ = false;
    bool alwaysOnTop_ = false;
    bool topMost_ = false;
    bool interceptsClicks_ = true;
    bool childrenInterceptClicks_ = true;
    bool wantsKeyboardFocus_ = false;
    bool clickGrabsFocus_ = true;
    bool repaintsOnMouseActivity_ = false;
    std::uint32_t focusContainer_ = 0;
    int explicitFocusOrder_ = 0;
    MouseCursor cursor_ = MouseCursor::normalCursor;
    LookAndFeelBase* lookAndFeel_ = nullptr;
    std::map<int, Colour> colours_;
    std::unique_ptr<ComponentPeer> peer_;
    std::unique_ptr<CachedComponentImage> cachedImage_;
    std::vector<MouseListenerEntry> mouseListeners_;
    std::vector<ComponentListener*> componentListeners_;
    std::vector<KeyListener*> keyListeners_;
    std::shared_ptr<Component*> weakCell_;
};

// The observer of one component; every operation does nothing by default.
class ComponentListener {
public:
    virtual ~ComponentListener() = default;
    virtual void componentMovedOrResized(Component&, bool /*wasMoved*/, bool /*wasResized*/) {}
    virtual void componentBroughtToFront(Component&) {}
    virtual void componentVisibilityChanged(Component&) {}
    virtual void componentChildrenChanged(Component&) {}
    virtual void componentParentHierarchyChanged(Component&) {}
    virtual void componentNameChanged(Component&) {}
    virtual void componentBeingDeleted(Component&) {}
    virtual void componentEnablementChanged(Component&) {}
};

// Receives a component's keys before the component does (the window peer delivers them).
class KeyListener {
public:
    virtual ~KeyListener() = default;
    virtual bool keyPressed(const KeyPress& key, Component* originatingComponent) = 0;
    virtual bool keyStateChanged(bool /*isKeyDown*/, Component* /*originatingComponent*/) { return false; }
};

// A component buffered to an image: the pixels at one physical scale and what must be
// painted again.
class CachedComponentImage {
public:
    static constexpr std::size_t kMaxDirtyRectangles = 64;

    Image image;
    float scale = 0.0f;
    std::vector<Rectangle<int>> dirty;  // in the component's coordinates

    // Adds a rectangle; past kMaxDirtyRectangles the list becomes their bounding rectangle.
    void addDirty(const Rectangle<int>& r);

    // Repaints the dirty part into the image (remade when size or scale changed), then draws
    // the image into g scaled back to logical units.
    void paint(Component& component, Graphics& g);
};

template <class Listener, class Call>
void Component::callListeners(const std::vector<Listener*>& list, Call call) {
    const std::vector<Listener*> copy = list;
    const SafePointer<> self(this);
    for (Listener* listener : copy) {
        if (self == nullptr)
            return;
        if (std::find(list.begin(), list.end(), listener) != list.end())
            call(*listener);
    }
}

}  // namespace morvel
