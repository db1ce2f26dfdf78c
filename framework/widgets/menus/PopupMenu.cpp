/*
 * Builds the menu model by appending to one vector of items, and answers questions about it. Most
 * adders go through the first addItem and then complete items_.back(), so the new item must still
 * be last at that point. It also keeps the process-wide default scale, which a menu window takes
 * when its options give no positive scale.
 */
#include "framework/widgets/menus/PopupMenu.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/MouseInputState.h"

namespace morvel {

namespace {

float& defaultScale() {
    static float scale = 1.0f;
    return scale;
}

}  // namespace

PopupMenu::Options PopupMenu::Options::withMousePosition() const {
    Options o = *this;
    const Point<float> mouse = MouseInputState::get().lastScreenPosition;
    // A target component would win over the area when the menu opens, so it is cleared.
    o.targetComponent = nullptr;
    // Floor, not a plain cast, which rounds toward zero: a mouse at x -10.5 gives -11, not -10.
    o.targetArea = {int(std::floor(mouse.x)), int(std::floor(mouse.y)), 1, 1};
    return o;
}

void PopupMenu::addItem(int id, const String& text, bool isEnabled, bool isTicked) {
    Item item;
    item.id = id;
    item.text = text;
    item.isEnabled = isEnabled;
    item.isTicked = isTicked;
    items_.push_back(std::move(item));
}

void PopupMenu::addItem(const String& text, std::function<void()> action) {
    addItem(text, true, false, std::move(action));
}

void PopupMenu::addItem(const String& text, bool isEnabled, bool isTicked, std::function<void()> action) {
    // With id 0 the menu's callback can't tell this choice from a dismissal; the action carries
    // the choice.
    addItem(0, text, isEnabled, isTicked);
    items_.back().action = std::move(action);
}

void PopupMenu::addColouredItem(int id, const String& text, Colour colour, bool isEnabled, bool isTicked) {
    addItem(id, text, isEnabled, isTicked);
    items_.back().colour = colour;
}

void PopupMenu::addSubMenu(const String& text, PopupMenu subMenu, bool isEnabled, bool isTicked, int id) {
    addItem(id, text, isEnabled, isTicked);
    items_.back().subMenu = std::make_shared<PopupMenu>(std::move(subMenu));
}

void PopupMenu::addSeparator() {
    // A trailing separator is still possible, when nothing is added after it.
    if (items_.empty() || items_.back().isSeparator)
        return;
    Item item;
    item.isSeparator = true;
    items_.push_back(std::move(item));
}

void PopupMenu::addSectionHeader(const String& text) {
    Item item;
    item.text = text;
    item.isSectionHeader = true;
    items_.push_back(std::move(item));
}

int PopupMenu::getNumItems() const {
    return int(std::count_if(items_.begin(), items_.end(), [](const Item& i) { return !i.isSeparator; }));
}

bool PopupMenu::containsAnyActiveItems() const {
    // Recurses through sub-menus: an enabled item whose sub-menu holds only disabled items does
    // not count.
    return std::any_of(items_.begin(), items_.end(), [](const Item& i) {
        return i.isSelectable() && (i.subMenu == nullptr || i.subMenu->containsAnyActiveItems());
    });
}

void PopupMenu::setDefaultScale(float scale) {
    // Infinity and NaN become 1 before the clamp, so infinity does not give 4; a scale of 10 does.
    defaultScale() = std::clamp(std::isfinite(scale) ? scale : 1.0f, kMinimumScale, kMaximumScale);
}

float PopupMenu::getDefaultScale() {
    return defaultScale();
}

}  // namespace morvel
