#include "framework/widgets/windows/CallOutBox.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/paths/PathStroke.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/LookAndFeelBase.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

namespace {

// The colour held by the box or a parent, else by its look-and-feel, else the fallback.
Colour colourOf(const Component& box, int id, Colour fallback) {
    for (const Component* c = &box; c != nullptr; c = c->getParentComponent())
        if (c->isColourSpecified(id))
            return c->findColour(id);
    const Colour fromLook = box.getLookAndFeel().findColour(id);
    return fromLook == LookAndFeelBase::kMissingColour ? fallback : fromLook;
}

}  // namespace

void CallOutBox::LookAndFeelMethods::drawCallOutBoxBackground(Graphics& g, CallOutBox& box, const Path& outline) {
    g.setColour(Colour(0x50000000));
    g.fillPath(outline, AffineTransform::translation(0.0f, 2.0f));
    g.setColour(colourOf(box, ColourId::callOutBoxBackground, ColourId::kCallOutBoxBackgroundFallback));
    g.fillPath(outline);
    g.setColour(colourOf(box, ColourId::callOutBoxOutline, ColourId::kCallOutBoxOutlineFallback));
    g.strokePath(outline, PathStroke(1.0f));
}

CallOutBox::LookAndFeelMethods& CallOutBox::methods() {
    if (auto* own = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel()))
        return *own;
    static LookAndFeelMethods defaults;
    return defaults;
}

CallOutBox::CallOutBox(std::unique_ptr<Component> content, Rectangle<int> area, Component& parent)
    : Component("CallOutBox"), content_(std::move(content)), parent_(&parent), targetArea_(area) {
    useWidgetsLookAndFeel();
    setAlwaysOnTop(true);
    setWantsKeyboardFocus(true);
    if (content_ != nullptr)
        addAndMakeVisible(*content_);
    parent.addComponentListener(this);
    parent.addAndMakeVisible(this);
    updatePosition(area);
}

CallOutBox::~CallOutBox() {
    if (Component* parent = parent_.getComponent())
        parent->removeComponentListener(this);
    content_.reset();
    onDismissed = nullptr;
}

CallOutBox& CallOutBox::launchAsynchronously(std::unique_ptr<Component> content, Rectangle<int> area, Component& parent,
                                             std::function<void()> onDismissed) {
    auto* box = new CallOutBox(std::move(content), area, parent);
    box->onDismissed = std::move(onDismissed);
    box->enterModalState(true, {}, true);
    return *box;
}

CallOutBox& CallOutBox::launchAsynchronously(std::unique_ptr<Component> content, Component& target,
                                             std::function<void()> onDismissed) {
    Component& top = *target.getTopLevelComponent();
    return launchAsynchronously(std::move(content), top.getLocalArea(&target, target.getLocalBounds()), top,
                                std::move(onDismissed));
}

void CallOutBox::dismiss() {
    if (dismissed_)
        return;
    dismissed_ = true;
    const SafePointer<> self(this);
    setVisible(false);
    if (self == nullptr)
        return;
    if (onDismissed) {
        const std::function<void()> call = std::move(onDismissed);
        onDismissed = nullptr;
        call();
        if (self == nullptr)
            return;
    }
    if (isCurrentlyModal(false))
        exitModalState(0);
}

void CallOutBox::setArrowSize(float size) {
    arrowSize_ = std::max(size, 0.0f);
    updatePosition(targetArea_);
}

void CallOutBox::updatePosition(Rectangle<int> area) {
    targetArea_ = area;
    const auto [x, y, w, h] = area;
    LookAndFeelMethods& m = methods();
    const int b = m.getCallOutBoxBorderSize(*this);
    const int cw = content_ != nullptr ? content_->getWidth() : 0, ch = content_ != nullptr ? content_->getHeight() : 0;
    const int pw = parent_ != nullptr ? parent_->getWidth() : 0, ph = parent_ != nullptr ? parent_->getHeight() : 0;
    const int a = int(std::ceil(arrowSize_));
    const int mx = std::min(pw, 8) / 2, my = std::min(ph, 8) / 2;
    const int rightLimit = std::max(pw, 8) - 8 + mx, bottomLimit = std::max(ph, 8) - 8 + my;
    const int bw = cw + 2 * b, bh = ch + 2 * b;
    const int nv = bh + a, nh = bw + a;
    const int room[4] = {bottomLimit - (y + h), y - my, rightLimit - (x + w), x - mx};
    const int need[4] = {nv, nv, nh, nh};
    int side = -1;
    for (int s = 0; s < 4 && side < 0; ++s)
        if (room[s] >= need[s])
            side = s;
    if (side < 0) {
        side = 0;
        for (int s = 1; s < 4; ++s)
            if (room[s] - need[s] > room[side] - need[side])
                side = s;
    }
    arrowSide_ = Side(side);
    const int centredX = std::clamp((x + w / 2) - bw / 2, mx, std::max(mx, rightLimit - bw));
    const int centredY = std::clamp((y + h / 2) - bh / 2, my, std::max(my, bottomLimit - bh));
    int bodyX = centredX, bodyY = centredY;
    switch (arrowSide_) {
        case below:
            bodyY = y + h + a;
            break;
        case above:
            bodyY = y - nv;
            break;
        case right:
            bodyX = x + w + a;
            break;
        case left:
            bodyX = x - nh;
            break;
    }
    const float inset = m.getCallOutBoxCornerSize(*this) + arrowSize_;
    const auto kept = [](float v, float lo, float hi) { return hi < lo ? (lo + hi) * 0.5f : std::clamp(v, lo, hi); };
    float tipX = 0, tipY = 0;
    if (arrowSide_ == below || arrowSide_ == above) {
        tipY = float(arrowSide_ == below ? y + h : y);
        tipX = kept(float(x + w / 2), float(bodyX) + inset, float(bodyX + bw) - inset);
    } else {
        tipX = float(arrowSide_ == right ? x + w : x);
        tipY = kept(float(y + h / 2), float(bodyY) + inset, float(bodyY + bh) - inset);
    }
    Rectangle<int> bounds;
    switch (arrowSide_) {
        case below:
            bounds = {bodyX, bodyY - a, bw, nv};
            break;
        case above:
            bounds = {bodyX, bodyY, bw, nv};
            break;
        case right:
            bounds = {bodyX - a, bodyY, nh, bh};
            break;
        case left:
            bounds = {bodyX, bodyY, nh, bh};
            break;
    }
    const SafePointer<> self(this);
    placing_ = true;
    bodyArea_ = {bodyX - bounds.x, bodyY - bounds.y, bw, bh};
    arrowTip_ = {tipX - float(bounds.x), tipY - float(bounds.y)};
    setBounds(bounds);
    if (self == nullptr)
        return;
    if (content_ != nullptr)
        content_->setBounds(bodyArea_.x + std::min(bw, 2 * b) / 2, bodyArea_.y + std::min(bh, 2 * b) / 2,
                            std::max(bw - 2 * b, 0), std::max(bh - 2 * b, 0));
    placing_ = false;
    rebuildShape();
    repaint();
}

void CallOutBox::rebuildShape() {
    // The body's edges, clockwise from its top-left corner, with the arrow on the side that
    // faces the target.
    const float x0 = float(bodyArea_.x), y0 = float(bodyArea_.y);
    const float x1 = float(bodyArea_.getRight()), y1 = float(bodyArea_.getBottom());
    const float s = arrowSize_;
    const float r = std::min(std::min(float(bodyArea_.width), float(bodyArea_.height)) * 0.5f,
                             methods().getCallOutBoxCornerSize(*this));
    const Point<float> tip = arrowTip_;
    Path& p = outline_;
    p.clear();
    p.startNewSubPath(x0 + r, y0);
    if (s > 0 && arrowSide_ == Side::below) {
        p.lineTo(tip.x - s, y0);
        p.lineTo(tip);
        p.lineTo(tip.x + s, y0);
    }
    p.lineTo(x1 - r, y0);
    p.quadraticTo(x1, y0, x1, y0 + r);
    if (s > 0 && arrowSide_ == Side::left) {
        p.lineTo(x1, tip.y - s);
        p.lineTo(tip);
        p.lineTo(x1, tip.y + s);
    }
    p.lineTo(x1, y1 - r);
    p.quadraticTo(x1, y1, x1 - r, y1);
    if (s > 0 && arrowSide_ == Side::above) {
        p.lineTo(tip.x + s, y1);
        p.lineTo(tip);
        p.lineTo(tip.x - s, y1);
    }
    p.lineTo(x0 + r, y1);
    p.quadraticTo(x0, y1, x0, y1 - r);
    if (s > 0 && arrowSide_ == Side::right) {
        p.lineTo(x0, tip.y + s);
        p.lineTo(tip);
        p.lineTo(x0, tip.y - s);
    }
    p.lineTo(x0, y0 + r);
    p.quadraticTo(x0, y0, x0 + r, y0);
    p.closeSubPath();
}

bool CallOutBox::hitTest(int x, int y) {
    return bodyArea_.contains(x, y);
}

void CallOutBox::paint(Graphics& g) {
    methods().drawCallOutBoxBackground(g, *this, outline_);
}

void CallOutBox::resized() {
    if (!placing_)
        rebuildShape();
}

void CallOutBox::childBoundsChanged(Component* child) {
    if (child != nullptr && child == content_.get() && !placing_)
        updatePosition(targetArea_);
}

void CallOutBox::componentMovedOrResized(Component& component, bool, bool wasResized) {
    if (wasResized && &component == parent_.getComponent() && !dismissed_)
        updatePosition(targetArea_);
}

void CallOutBox::componentBeingDeleted(Component& component) {
    if (&component == parent_.getComponent()) {
        component.removeComponentListener(this);
        dismiss();
    }
}

bool CallOutBox::keyPressed(const KeyPress& key) {
    if (key.getKeyCode() != KeyPress::escapeKey)
        return false;
    dismiss();
    return true;
}

void CallOutBox::inputAttemptWhenModal() {
    dismiss();
}

}  // namespace morvel
