/*
 * Keeps a window's size, its content's size and its limits in step. resized() lays out the content
 * at the inverse of its scale, places the corner handle and tells the native peer the limits; in
 * the other direction childBoundsChanged() sizes the window from content it has to fit. Callbacks
 * along the way may destroy the window or the content, so several steps check a SafePointer before
 * going on.
 */
#include "framework/widgets/windows/ResizableWindow.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Saturating.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/widgets/lookandfeel/ColourIds.h"

namespace morvel {

namespace {

// Works in double and rounds halves away from zero: 401 at 1.5 is 601.5 and gives 602. Results
// beyond int are clamped.
int scaled(int size, float factor) {
    return clampToInt(std::round(double(size) * double(factor)));
}

}  // namespace

ResizableWindow::ResizableWindow(const String& name, bool addToDesktop) : TopLevelWindow(name, false) {
    if (addToDesktop)
        TopLevelWindow::addToDesktop();
}

ResizableWindow::ResizableWindow(const String& name, Colour backgroundColour, bool addToDesktop)
    : TopLevelWindow(name, false) {
    setColour(ColourId::windowBackground, backgroundColour);
    if (addToDesktop)
        TopLevelWindow::addToDesktop();
}

ResizableWindow::~ResizableWindow() {
    resizer_.reset();
    // Detaches the content while it is still alive; owned content is destroyed afterwards, with
    // the members.
    if (Component* content = content_.getComponent())
        removeChildComponent(content);
}

Colour ResizableWindow::getBackgroundColour() const {
    return findColour(ColourId::windowBackground);
}

void ResizableWindow::setBackgroundColour(Colour colour) {
    setColour(ColourId::windowBackground, colour);
}

float ResizableWindow::getContentScale(const Component& content) {
    const AffineTransform& t = content.getTransform();
    // Rotated, sheared, uneven or mirrored transforms count as 1. The 0.01 floor also keeps the 1
    // / s in resized() finite, below 100.
    if (t.m01 == 0.0f && t.m10 == 0.0f && t.m00 == t.m11 && t.m00 > 0.01f)
        return t.m00;
    return 1.0f;
}

int ResizableWindow::getDesktopWindowStyleFlags() const {
    const int flags = TopLevelWindow::getDesktopWindowStyleFlags();
    // Native resizing is asked for only while no corner handle exists.
    return resizable_ && resizer_ == nullptr ? flags | ComponentPeer::windowIsResizable : flags;
}

void ResizableWindow::addToDesktop(int styleFlags, void* nativeParent) {
    const SafePointer<> self(this);
    TopLevelWindow::addToDesktop(styleFlags, nativeParent);
    if (self != nullptr && isOnDesktop())
        resized();
}

void ResizableWindow::setContentOwned(Component* content, bool resizeToFit) {
    setContent(content, true, resizeToFit);
}

void ResizableWindow::setContentNonOwned(Component* content, bool resizeToFit) {
    setContent(content, false, resizeToFit);
}

void ResizableWindow::clearContentComponent() {
    if (Component* content = content_.getComponent())
        removeChildComponent(content);
    content_ = nullptr;
    ownedContent_.reset();
}

void ResizableWindow::setContent(Component* content, bool takeOwnership, bool resizeToFit) {
    const SafePointer<> self(this);
    // Handed in again: kept, not destroyed on the way.
    if (content != nullptr && content == ownedContent_.get())
        (void)ownedContent_.release();
    // Removing or destroying the old content may take the window with it, hence the check before
    // any member is written.
    clearContentComponent();
    if (self == nullptr)
        return;
    content_ = content;
    if (takeOwnership)
        ownedContent_.reset(content);
    resizeToFitContent_ = resizeToFit;
    if (content == nullptr)
        return;
    addAndMakeVisible(content, 0);
    if (self == nullptr || content_ == nullptr)
        return;
    // Content without a size yet cannot set the window's, so it is laid out to the window instead.
    // Content of 400 by 300 at scale 1.5 makes the window 600 by 450.
    if (resizeToFit && content->getWidth() >= 1 && content->getHeight() >= 1) {
        const float s = getContentScale(*content);
        setSize(scaled(content->getWidth(), s), scaled(content->getHeight(), s));
    } else {
        resized();
    }
}

void ResizableWindow::resized() {
    if (limitSize())
        return;
    const SafePointer<> self(this);
    if (Component* content = content_.getComponent()) {
        const float s = getContentScale(*content);
        // The transform enlarges the content again, so a 600 wide window at scale 1.5 gives it
        // 400.
        content->setBounds(0, 0, scaled(getWidth(), 1.0f / s), scaled(getHeight(), 1.0f / s));
        if (self == nullptr)
            return;
    }
    if (resizer_ != nullptr)
        resizer_->setBounds(getWidth() - ResizableCornerComponent::kSize, getHeight() - ResizableCornerComponent::kSize,
                            ResizableCornerComponent::kSize, ResizableCornerComponent::kSize);
    if (ComponentPeer* peer = getOwnPeer()) {
        if (constrainer_.getMinimumWidth() > 0)
            peer->setMinimumSize(constrainer_.getMinimumWidth(), constrainer_.getMinimumHeight());
        peer->setFixedAspectRatio(constrainer_.getFixedAspectRatio());
    }
}

void ResizableWindow::childBoundsChanged(Component* child) {
    if (child == nullptr || child != content_.getComponent() || !resizeToFitContent_)
        return;
    const float s = getContentScale(*child);
    const int w = scaled(child->getWidth(), s), h = scaled(child->getHeight(), s);
    // Acting only on a difference ends the back and forth with resized(): a 601 wide window at 1.5
    // lays out content at 401, which asks for 602, and 602 gives 401 again.
    if (w != getWidth() || h != getHeight())
        setSize(w, h);
}

void ResizableWindow::setResizable(bool shouldBeResizable, bool useBottomRightCornerResizer) {
    resizable_ = shouldBeResizable;
    if (!shouldBeResizable || !useBottomRightCornerResizer) {
        resizer_.reset();
    } else if (resizer_ == nullptr) {
        resizer_ = std::make_unique<ResizableCornerComponent>(this, &constrainer_);
        addAndMakeVisible(resizer_.get());
        resizer_->setAlwaysOnTop(true);
    }
    // Comes after the handle is made or dropped, because the peer's flag depends on whether
    // resizer_ is null.
    if (ComponentPeer* peer = getOwnPeer())
        peer->setResizable(resizable_ && resizer_ == nullptr);
    resized();
}

void ResizableWindow::setResizeLimits(int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight) {
    constrainer_.setSizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    const int minW = constrainer_.getMinimumWidth(), minH = constrainer_.getMinimumHeight();
    if (ComponentPeer* peer = getOwnPeer())
        peer->setMinimumSize(minW, minH);
    // std::clamp needs a lower bound no greater than its upper one, so a maximum below the minimum
    // is raised to it.
    int w = std::clamp(getWidth(), minW, std::max(minW, constrainer_.getMaximumWidth()));
    const int h = std::clamp(getHeight(), minH, std::max(minH, constrainer_.getMaximumHeight()));
    // With a fixed ratio the height decides: 300 high at 1.5 becomes 450 wide.
    if (constrainer_.getFixedAspectRatio() > 0.0)
        w = clampToInt(double(h) * constrainer_.getFixedAspectRatio() + 0.5);
    setSize(w, h);
}

void ResizableWindow::paint(Graphics& g) {
    g.fillAll(getBackgroundColour());
}

}  // namespace morvel
