// Opening, measuring, placing, painting and closing a menu level; the mouse, the keys and the
// sub-menu delay are in PopupMenuWindowInput.cpp.
#include "framework/widgets/menus/PopupMenuWindow.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Saturating.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/Desktop.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

namespace {

// Process-wide; while it holds a rectangle, screenAreaFor returns that for every owner and target.
std::optional<Rectangle<int>>& screenAreaOverride() {
    static std::optional<Rectangle<int>> area;
    return area;
}

int roundedScaled(float scale, float v) {
    // Halves round away from zero: 3 units at scale 1.5 are 4.5, so 5 pixels. The result is
    // clamped to the int range.
    return clampToInt(std::round(double(scale) * double(v)));
}

// The window that owns a menu opened against an area without a target component: the newest
// ordinary window whose bounds hold the area's centre, else the newest ordinary window.
Component* ownerForArea(const Rectangle<int>& area) {
    // Only the centre is tested, so a target that straddles two windows goes to the one holding
    // its middle.
    const Point<int> centre{area.x + area.width / 2, area.y + area.height / 2};
    Component* fallback = nullptr;
    for (int i = ComponentPeer::getNumPeers() - 1; i >= 0; --i) {
        ComponentPeer* peer = ComponentPeer::getPeer(i);
        // Menus and other temporary windows are skipped, since they can vanish while the new menu
        // still needs its owner.
        if ((peer->getStyleFlags() & ComponentPeer::windowIsTemporary) != 0)
            continue;
        Component& c = peer->getComponent();
        if (fallback == nullptr)
            fallback = &c;
        if (c.getScreenBounds().contains(centre))
            return &c;
    }
    return fallback;
}

}  // namespace

// The window copies the items, so this menu may change or go away while it is shown. Sub-menus are
// held by shared pointer, so those stay shared with the model.
void PopupMenu::showMenuAsync(const Options& options, std::function<void(int)> callback) const {
    PopupMenuWindow::show(*this, options, std::move(callback));
}

bool PopupMenu::dismissAllActiveMenus() {
    // A copy, because dismiss erases from activeRoots() and runs callbacks that may close other
    // menus or open new ones. Each root is therefore looked up again before it is used, and a menu
    // opened by a callback is not in this pass.
    const std::vector<PopupMenuWindow*> open = PopupMenuWindow::activeRoots();
    for (PopupMenuWindow* root : open)
        if (std::find(PopupMenuWindow::activeRoots().begin(), PopupMenuWindow::activeRoots().end(), root) !=
            PopupMenuWindow::activeRoots().end())
            root->dismiss(0);
    return !open.empty();
}

int PopupMenu::getNumActiveMenus() {
    return int(PopupMenuWindow::activeRoots().size());
}

// Holds root levels only, oldest first; sub-menus are reached through childWindow_. A root leaves
// the list in dismiss, or in its destructor if it was never dismissed.
std::vector<PopupMenuWindow*>& PopupMenuWindow::activeRoots() {
    static std::vector<PopupMenuWindow*> roots;
    return roots;
}

// An empty optional brings back the display lookup.
void PopupMenuWindow::setScreenAreaOverride(std::optional<Rectangle<int>> area) {
    screenAreaOverride() = area;
}

// ---- Opening ----

void PopupMenuWindow::show(const PopupMenu& menu, const PopupMenu::Options& options,
                           std::function<void(int)> callback) {
    // The owner is the window the menu belongs to, the target the rectangle it opens against. With
    // a target component both come from it and options.targetArea is ignored.
    Component* owner = nullptr;
    Rectangle<int> target = options.targetArea;
    if (Component* c = options.targetComponent) {
        owner = c->getTopLevelComponent();
        // A target inside a pop-up (a combo box in a call-out, say): that pop-up's owner's window.
        if (const ComponentPeer* peer = owner->getPeer())
            if (Component* ownerOfPopup = peer->getOwnerComponent())
                owner = ownerOfPopup->getTopLevelComponent();
        target = c->getScreenBounds();
    } else {
        owner = ownerForArea(target);
    }
    // A menu needs an owner that is on the desktop. Without one the caller still gets its answer,
    // here and now, so callers must cope with the callback running before show returns.
    if (owner == nullptr || owner->getPeer() == nullptr) {
        if (callback)
            callback(0);
        return;
    }
    auto* root = new PopupMenuWindow(menu, nullptr, options, *owner, target, false);
    // Set before the modal state begins, so that a dismissal during enterModalState already finds
    // the callback.
    root->callback_ = std::move(callback);
    activeRoots().push_back(root);
    // Entering the modal state can run other code that closes the menu, so the raw pointer is not
    // used again until this has been checked.
    const SafePointer<PopupMenuWindow> safe(root);
    root->enterModalState(true, {}, true);
    if (safe == nullptr)
        return;
    // The handler holds the safe pointer too: called after the window has gone, it does nothing.
    ModalComponentManager::getInstance().setCancelHandler(root, [safe](bool ownerDestroyed) {
        if (PopupMenuWindow* window = safe.getComponent())
            window->ownerWentAway(ownerDestroyed);
    });
}

PopupMenuWindow::PopupMenuWindow(const PopupMenu& menu, PopupMenuWindow* parentWindow,
                                 const PopupMenu::Options& options, Component& owner, Rectangle<int> targetArea,
                                 bool isSubMenu)
    : Component("PopupMenu"), items_(menu.getItems()), parentWindow_(parentWindow), options_(options), owner_(&owner) {
    // The order matters: look and scale first, then the items' ideal sizes, then place, which sets
    // the bounds, and last the highlighted item, which needs those bounds and needsScrolling_.
    useWidgetsLookAndFeel();
    // Only the root asks for the focus; its keyPressed passes each key on to the deepest level.
    setWantsKeyboardFocus(!isSubMenu);
    LookAndFeelBase& look = parentWindow != nullptr              ? parentWindow->getLookAndFeel()
                            : options.targetComponent != nullptr ? options.targetComponent->getLookAndFeel()
                                                                 : owner.getLookAndFeel();
    if (&look != &LookAndFeelBase::getDefaultLookAndFeel())
        setLookAndFeel(&look);

    // The resolved scale is written back to options_, which openSubMenu copies, so a sub-menu
    // keeps its parent's scale even if the default changes in the meantime.
    menuScale_ = options.scale > 0.0f ? options.scale : PopupMenu::getDefaultScale();
    options_.scale = menuScale_;
    LookAndFeel& lf = lookAndFeelOf(*this);
    const Font font = lf.getPopupMenuFont();
    // Everything from here to the place call is in menu units. The width is that of the widest
    // item, with 24 more for a gap before a shortcut and 20 more for a sub-menu arrow.
    int width = std::max(kMinimumWidth, options.minimumWidth);
    for (const PopupMenu::Item& item : items_) {
        int w = 0, h = standardItemHeight();
        lf.getIdealPopupMenuItemSize(item.text, item.isSeparator, standardItemHeight(), w, h);
        if (!item.shortcutText.isEmpty())
            w += int(font.getStringWidth(item.shortcutText.toStringView())) + 24;
        if (item.subMenu != nullptr)
            w += 20;
        width = std::max(width, w);
    }
    layoutItems(width);
    // Rounded up so that the last unit is not cut off: 81 units at scale 1.25 are 101.25, so 102
    // pixels. The height adds a border above and below the items.
    place(targetArea, isSubMenu, clampToInt(std::ceil(double(menuScale_) * width)),
          clampToInt(std::ceil(double(menuScale_) * (contentHeight_ + 2 * kBorder))));

    // An id of 0 means no item, so it never matches. The loop does not stop at a match: with
    // duplicate ids the last item is highlighted.
    if (options.visibleItemId != 0)
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].id == options.visibleItemId) {
                highlightedIndex_ = int(i);
                if (needsScrolling_) {
                    // The first scroll's limit is 28 smaller than the others' (kept as it was
                    // designed).
                    const int wanted = itemRects_[i].y - viewHeight() / 2;
                    // Centres the item's top in the view, within the limits. With a view of 200
                    // and content of 480, an item at y 304 wants 204, which is under the limit of
                    // 288 and is used.
                    scrollOffset_ =
                        wanted < 0 ? 0 : std::min(wanted, std::max(0, contentHeight_ + 2 * kBorder - viewHeight()));
                }
            }
}

// The child goes first, as it holds a raw pointer to this window. The erase finds nothing for a
// sub-menu. The callback is dropped without a call, so a root destroyed before it was dismissed
// reports nothing.
PopupMenuWindow::~PopupMenuWindow() {
    stopTimer();
    childWindow_.reset();
    std::erase(activeRoots(), this);
    callback_ = nullptr;
}

int PopupMenuWindow::standardItemHeight() const {
    return options_.standardItemHeight > 0 ? options_.standardItemHeight : kDefaultItemHeight;
}

// Stacks the items downward from the top border without gaps; firstVisibleItem and the early exits
// in itemAt and paint rely on that order. Two items of 24 get y 4 and 28 and a contentHeight_ of
// 48, which leaves the borders out.
void PopupMenuWindow::layoutItems(int width) {
    LookAndFeel& lf = lookAndFeelOf(*this);
    const int s = standardItemHeight();
    itemRects_.clear();
    itemRects_.reserve(items_.size());
    int y = kBorder;
    for (const PopupMenu::Item& item : items_) {
        int h = s;
        if (item.isSectionHeader) {
            // A header is a little lower than an item: 24 gives 21.6, cut to 21.
            h = int(float(s) * 0.9f);
        } else {
            int w = 0;
            lf.getIdealPopupMenuItemSize(item.text, item.isSeparator, s, w, h);
        }
        itemRects_.push_back({0, y, width, h});
        y += h;
    }
    contentHeight_ = y - kBorder;
}

// The area a menu must stay within: the override if set, else the user area of the display found
// for the target, else the owner window's own bounds.
Rectangle<int> PopupMenuWindow::screenAreaFor(Component& owner, Rectangle<int> targetArea) {
    if (screenAreaOverride())
        return *screenAreaOverride();
    const ComponentPeer* peer = owner.getPeer();
    if (peer != nullptr && peer->getView() != nullptr) {
        const Displays displays = Desktop::getInstance().getDisplays();
        if (const Displays::Display* d = displays.getDisplayForRect(targetArea))
            return d->userArea;
    }
    return owner.getScreenBounds();
}

// Takes the size in screen pixels, borders included, and settles the position, the final height
// and needsScrolling_ before the window goes on the desktop.
void PopupMenuWindow::place(Rectangle<int> target, bool isSubMenu, int width, int fullHeight) {
    Component& owner = *owner_;
    const Rectangle<int> screen = screenAreaFor(owner, target);
    // Never wider than the screen (a 10,000-character item would pass the server's 16,384-pixel
    // side limit): the items are laid out again to the narrower width and their texts clipped.
    if (width > screen.width && screen.width > 0) {
        width = screen.width;
        // Back to menu units: a 1000 pixel screen at scale 2 leaves 500. The look-and-feel is not
        // given the width when it sizes an item, so fullHeight is not computed again.
        layoutItems(std::max(1, int(double(width) / double(menuScale_))));
    }
    int x = target.x, y = 0, height = fullHeight;
    if (!isSubMenu) {
        // Below is preferred even if the menu fits only above by a little; it goes above when it
        // does not fit below and there is more room above. With 100 pixels below, 676 above and a
        // full height of 200, it opens above at full height; with less room on both sides it is
        // cut to the larger one and scrolls.
        const int below = screen.getBottom() - target.getBottom(), above = target.y - screen.y;
        if (below < fullHeight && above > below) {
            y = std::max(target.y - fullHeight, screen.y);
            height = std::min(above, fullHeight);
        } else {
            y = target.getBottom();
            height = std::min(below, fullHeight);
        }
    } else {
        // The 2 pixel overlap leaves no gap for the pointer to cross between item and sub-menu. On
        // the left side the same overlap is kept.
        x = target.getRight() - 2;
        if (x + width > screen.getRight())
            x = std::max(target.x - width + 2, screen.x);
        // Moves up by the top border, so that the sub-menu's first item lines up with the item
        // that opened it.
        y = target.y - roundedScaled(menuScale_, float(kBorder));
    }
    // Final limits for both kinds of level. A sub-menu too tall for the space beside its item is
    // moved up first and only scrolls if it is taller than the whole screen area.
    height = std::min(height, screen.height);
    if (y + height > screen.getBottom())
        y = std::max(screen.getBottom() - height, screen.y);
    if (x + width > screen.getRight())
        x = std::max(screen.getRight() - width, screen.x);
    needsScrolling_ = height < fullHeight;
    setBounds(x, y, width, height);

    const ComponentPeer* ownerPeer = owner.getPeer();
    const bool withView = ownerPeer != nullptr && ownerPeer->getView() != nullptr;
    addToDesktop(withView ? kStyleFlags : kStyleFlagsWithoutView);
    if (ComponentPeer* peer = getPeer()) {
        // Both need the peer, which exists only once the window is on the desktop.
        peer->setOwnerComponent(&owner);
        peer->setScreenPosition({float(x), float(y)});
    }
    if (isSubMenu)
        setVisible(true);
}

// ---- Geometry ----

int PopupMenuWindow::viewHeight() const {
    // The window's height in menu units: 300 pixels at scale 1.5 are 200.
    return clampToInt(std::round(double(getHeight()) / double(menuScale_)));
}

int PopupMenuWindow::scrollLimit() const {
    // Counts both borders and both arrow bands. With content of 480 and a view of 200 the limit is
    // 316; the last item then ends at 182, one border above the lower band, which starts at 186.
    return std::max(0, contentHeight_ - viewHeight() + 2 * kBorder + 2 * kArrowBand);
}

void PopupMenuWindow::setScroll(int offset) {
    // Callers may pass an offset out of range. Nothing is repainted when the clamped value is the
    // current one, such as at either end.
    const int clamped = std::clamp(offset, 0, scrollLimit());
    if (clamped == scrollOffset_)
        return;
    scrollOffset_ = clamped;
    repaint();
}

Rectangle<int> PopupMenuWindow::visibleRectOf(int index) const {
    Rectangle<int> r = itemRects_[std::size_t(index)];
    // A scrolling level starts its items one arrow band lower, so at offset 0 the upper band does
    // not cover the first one.
    r.y += -scrollOffset_ + (needsScrolling_ ? kArrowBand : 0);
    return r;
}

std::size_t PopupMenuWindow::firstVisibleItem() const {
    // The items are stacked: the first one whose visible bottom is past the view's top.
    const int top = scrollOffset_ - (needsScrolling_ ? kArrowBand : 0);
    // A binary search, valid as the bottoms never decrease. With items of 24, a scroll of 100
    // gives a top of 86; the bottoms are 28, 52, 76 and 100, so the result is index 3. Past the
    // last item it returns the item count, and the callers' loops do not run.
    const auto it = std::upper_bound(itemRects_.begin(), itemRects_.end(), top,
                                     [](int y, const Rectangle<int>& r) { return y < r.getBottom(); });
    return std::size_t(it - itemRects_.begin());
}

int PopupMenuWindow::itemAt(Point<float> point) const {
    if (needsScrolling_ && (point.y < float(kArrowBand) || point.y > float(viewHeight() - kArrowBand)))
        return -1;
    const Point<int> p{int(point.x), int(point.y)};
    for (std::size_t i = firstVisibleItem(); i < itemRects_.size(); ++i) {
        const Rectangle<int> r = visibleRectOf(int(i));
        // The items below start lower still, so none of them can hold the point.
        if (r.y > p.y)
            break;
        if (r.contains(p))
            return int(i);
    }
    return -1;
}

// Accepts an index out of range, such as -1 for no item, so callers need not check first.
bool PopupMenuWindow::isSelectable(int index) const {
    return index >= 0 && index < int(items_.size()) && items_[std::size_t(index)].isSelectable();
}

PopupMenuWindow& PopupMenuWindow::getRoot() {
    PopupMenuWindow* w = this;
    while (w->parentWindow_ != nullptr)
        w = w->parentWindow_;
    return *w;
}

PopupMenuWindow& PopupMenuWindow::deepest() {
    PopupMenuWindow* w = this;
    while (w->childWindow_ != nullptr)
        w = w->childWindow_.get();
    return *w;
}

// ---- Sub-menus, choosing and closing ----

void PopupMenuWindow::openSubMenu(int index) {
    // Closed before the checks, so an index that cannot open leaves no sub-menu at all.
    closeSubMenu();
    if (!isSelectable(index) || items_[std::size_t(index)].subMenu == nullptr || owner_ == nullptr)
        return;
    const Rectangle<int>& rect = itemRects_[std::size_t(index)];
    const Point<int> origin = getScreenBounds().getPosition();
    // The child is placed in screen pixels, so the item's rectangle is scaled and moved by this
    // window's origin. Its y includes the scroll, its x needs none.
    const Rectangle<int> target{origin.x + roundedScaled(menuScale_, float(rect.x)),
                                origin.y + roundedScaled(menuScale_, float(visibleRectOf(index).y)),
                                roundedScaled(menuScale_, float(rect.width)),
                                roundedScaled(menuScale_, float(rect.height))};
    PopupMenu::Options options = options_;
    // These two belong to the root's opening; the rest of the options pass down unchanged.
    options.minimumWidth = 0;
    options.visibleItemId = 0;
    childWindow_ =
        std::make_unique<PopupMenuWindow>(*items_[std::size_t(index)].subMenu, this, options, *owner_, target, true);
    openSubMenuIndex_ = index;
}

void PopupMenuWindow::closeSubMenu() {
    // Destroying the child destroys its own children with it, so the whole branch closes.
    childWindow_.reset();
    openSubMenuIndex_ = -1;
}

void PopupMenuWindow::triggerItem(int index) {
    if (!isSelectable(index))
        return;
    const PopupMenu::Item& item = items_[std::size_t(index)];
    if (item.subMenu != nullptr) {
        openSubMenu(index);
        // A fresh level has no highlight, so this puts it on the first selectable item, as a
        // keyboard user needs.
        if (childWindow_ != nullptr)
            childWindow_->moveHighlight(1);
        return;
    }
    // Copies, because item lives in this window, which dismiss may destroy. The root's callback
    // runs inside dismiss, so the action comes after it.
    const auto action = item.action;
    const int id = item.id;
    dismiss(id);  // may destroy this level
    if (action)
        action();
}

// May be called on any level. Resetting the root's child destroys this window if it is a sub-menu,
// so from then on only root, the result and the local callback are used.
void PopupMenuWindow::dismiss(int result) {
    PopupMenuWindow& root = getRoot();
    // Taken out first: a second dismiss, for instance one set off by hiding the window or leaving
    // the modal state, finds no callback, and the result is reported once.
    const std::function<void(int)> callback = std::move(root.callback_);
    root.callback_ = nullptr;
    root.childWindow_.reset();
    root.openSubMenuIndex_ = -1;
    root.setVisible(false);
    // Off the list before the callback runs, so that the callback no longer sees this menu as
    // active and can open another.
    std::erase(activeRoots(), &root);
    root.exitModalState(result);
    if (callback)
        callback(result);
}

void PopupMenuWindow::ownerWentAway(bool discardCallback) {
    // Cleared beforehand, so the dismiss below closes the chain without reporting.
    if (discardCallback)
        getRoot().callback_ = nullptr;
    dismiss(0);
}

// ---- Painting ----

void PopupMenuWindow::paint(Graphics& g) {
    LookAndFeel& lf = lookAndFeelOf(*this);
    if (menuScale_ != 1.0f)
        g.addTransform(AffineTransform::scale(menuScale_));
    // With the scale in the transform, all drawing below is in menu units, the same as itemRects_.
    const int w = clampToInt(std::round(double(getWidth()) / double(menuScale_))), h = viewHeight();
    lf.drawPopupMenuBackground(g, w, h);
    g.saveState();
    // Keeps partly scrolled items out of the arrow bands.
    if (needsScrolling_)
        g.reduceClipRegion(Rectangle<int>{0, kArrowBand, w, h - 2 * kArrowBand});
    for (std::size_t i = firstVisibleItem(); i < items_.size(); ++i) {
        const PopupMenu::Item& item = items_[i];
        const Rectangle<int> r = visibleRectOf(int(i));
        if (r.y > h)
            break;
        if (item.isSectionHeader) {
            lf.drawPopupMenuSectionHeader(g, r, item.text);
            continue;
        }
        const bool hasImage = !item.image.isNull() && !item.isSeparator;
        // The highlighted index can be a disabled item or a separator, so it is shown only if the
        // item is selectable. An image takes the place of the tick; the outline drawn below marks
        // a ticked item instead.
        lf.drawPopupMenuItem(g, r, item.isSeparator, item.isEnabled, int(i) == highlightedIndex_ && item.isSelectable(),
                             item.isTicked && !hasImage, item.subMenu != nullptr, item.text, item.shortcutText,
                             item.colour);
        if (!hasImage)
            continue;
        const int m = std::max(item.image.getWidth(), item.image.getHeight());
        // Images are shrunk to fit but never enlarged: in a row of 24, one of 64 x 32 gets an 18
        // unit square and one of 12 x 12 keeps 12. The square is centred 16 units from the row's
        // left edge.
        const float s = float(std::min(m, std::min(r.height - 6, 18)));
        const Rectangle<float> square{float(r.x) + 16.0f - s / 2, float(r.y) + float(r.height) / 2 - s / 2, s, s};
        g.saveState();
        g.setOpacity(item.isEnabled ? 1.0f : 0.4f);
        g.drawImageWithin(item.image, square, Justification::centred, false);
        g.restoreState();
        if (item.isTicked) {
            g.setColour(findColour(ColourId::popupMenuText));
            g.drawRoundedRectangle({square.x - 2, square.y - 2, s + 4, s + 4}, 3.0f, 1.5f);
        }
    }
    // Lifts the clip, which would otherwise hide the arrows.
    g.restoreState();
    if (!needsScrolling_)
        return;
    if (scrollOffset_ >= 1)
        lf.drawPopupMenuUpDownArrow(g, w, kArrowBand, true);
    // The same limit as scrollLimit(): the lower arrow disappears once the end is reached.
    if (scrollOffset_ < contentHeight_ - h + 2 * kBorder + 2 * kArrowBand) {
        g.setOrigin({0.0f, float(h - kArrowBand)});
        lf.drawPopupMenuUpDownArrow(g, w, kArrowBand, false);
    }
}

}  // namespace morvel
