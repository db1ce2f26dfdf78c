/*
 * Draws a row of menu names and runs one popup menu at a time below them. The names come from
 * NativeMenuBar, which calls back through the View interface after a rebuild. Presses, pointer
 * moves and side keys lead to showMenu, which fetches fresh entries, builds a PopupMenu and opens
 * it asynchronously; menuClosed then takes the result and hands the picked entry to
 * NativeMenuBar::choose. While a menu is open, a request for another is only noted in switchTo_,
 * and menuClosed carries it out.
 */
#include "framework/widgets/menus/MenuBarComponent.h"

#include <cmath>
#include <optional>
#include <utility>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/MouseEvent.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/menus/PopupMenu.h"

namespace morvel {

using MenuEntry = NativeMenuBar::MenuEntry;

namespace {

constexpr float kHighlightRadius = 4.0f;

// The top-level index of a bar position: the application menu is -1.
int topLevelOf(int barIndex) {
    return barIndex - 1;
}

}  // namespace

// One name of the bar: what a menu opens against.
class MenuBarComponent::Name : public Component {
public:
    Name(MenuBarComponent& bar, const String& title, int index) : Component(title), bar_(bar), index_(index) {
        // The names let the mouse through, so the bar itself gets presses and moves and looks them
        // up with nameAt.
        setInterceptsMouseClicks(false, false);
    }
    void paint(Graphics& g) override {
        LookAndFeel& lf = lookAndFeelOf(*this);
        const bool open = bar_.openIndex_ == index_;
        if (open) {
            g.setColour(lf.findColour(ColourId::popupMenuHighlight));
            g.fillRoundedRectangle(getLocalBounds().toFloat().reduced(1.0f, 2.0f), kHighlightRadius);
        }
        g.setColour(lf.findColour(open ? ColourId::popupMenuHighlightText : ColourId::popupMenuText));
        g.setFont(lf.getPopupMenuFont());
        g.drawText(getName().toStringView(), getLocalBounds().toFloat(), Justification::centred, true);
    }

private:
    MenuBarComponent& bar_;
    int index_;
};

// Sub-menus are built by recursion into the same `leaves`, so ids run on across levels: a leaf, a
// sub-menu of two leaves and a further leaf get 1, 2, 3 and 4. Separators, headers and sub-menu
// titles take no id.
PopupMenu MenuBarComponent::popupMenuOf(const std::vector<MenuEntry>& entries, std::vector<MenuEntry>& leaves) {
    PopupMenu menu;
    for (const MenuEntry& entry : entries) {
        if (entry.shown.separator) {
            menu.addSeparator();
        } else if (entry.isHeader) {
            menu.addSectionHeader(entry.shown.title);
        } else if (entry.shown.hasSubmenu) {
            menu.addSubMenu(entry.shown.title, popupMenuOf(entry.subMenu, leaves), entry.shown.enabled);
        } else {
            PopupMenu::Item item;
            item.text = entry.shown.title;
            item.shortcutText = entry.shortcutText;
            item.isEnabled = entry.shown.enabled;
            item.isTicked = entry.shown.ticked;
            leaves.push_back(entry);
            item.id = int(leaves.size());
            menu.addItem(std::move(item));
        }
    }
    return menu;
}

MenuBarComponent::MenuBarComponent() : Component("MenuBar") {
    useWidgetsLookAndFeel();
    // addView only registers, so the first fill has to be asked for here.
    NativeMenuBar::addView(this);
    menuBarRebuilt();
}

MenuBarComponent::~MenuBarComponent() {
    NativeMenuBar::removeView(this);
}

String MenuBarComponent::getMenuTitle(int barIndex) const {
    return barIndex >= 0 && barIndex < getNumMenus() ? names_[std::size_t(barIndex)]->getName() : String();
}

Rectangle<int> MenuBarComponent::getNameBounds(int barIndex) const {
    return barIndex >= 0 && barIndex < getNumMenus() ? names_[std::size_t(barIndex)]->getBounds() : Rectangle<int>();
}

void MenuBarComponent::menuBarRebuilt() {
    std::vector<String> titles = {NativeMenuBar::getApplicationMenuTitle()};
    for (const String& name : NativeMenuBar::getInstalledMenuTitles())
        titles.push_back(name);
    names_.clear();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        names_.push_back(std::make_unique<Name>(*this, titles[i], int(i)));
        addAndMakeVisible(*names_.back());
    }
    // An open menu stays as it is; its choice finds its item by tag (none once rebuilt).
    resized();
    repaint();
}

void MenuBarComponent::resized() {
    const Font font = lookAndFeelOf(*this).getPopupMenuFont();
    int x = 0;
    for (const auto& name : names_) {
        // Rounded up so that the text is not cut: a width of 31.2 gives 32 plus 20 of padding, 52
        // in all.
        const int w = int(std::ceil(font.getStringWidth(name->getName().toStringView()))) + 2 * kNamePadding;
        name->setBounds(x, 0, w, getHeight());
        x += w;
    }
}

void MenuBarComponent::paint(Graphics& g) {
    g.fillAll(lookAndFeelOf(*this).findColour(ColourId::popupMenuBackground));
}

int MenuBarComponent::nameAt(Point<int> p) const {
    for (int i = 0; i < getNumMenus(); ++i)
        if (getNameBounds(i).contains(p))
            return i;
    return -1;
}

void MenuBarComponent::mouseDown(const MouseEvent& e) {
    // While a menu is open the bar shares the pointer with it: a press on the open name or
    // between the names closes it, as a press outside the menu would.
    const int index = nameAt({e.x, e.y});
    // With a switch already pending, a press on the still open name goes to showMenu instead and
    // makes that name the next to open.
    if (openIndex_ >= 0 && (index < 0 || (index == openIndex_ && switchTo_ < 0)))
        PopupMenu::dismissAllActiveMenus();
    else if (index >= 0)
        showMenu(index);
}

void MenuBarComponent::mouseMove(const MouseEvent& e) {
    // Only while a menu of this bar is open: the pointer over a name then browses the bar.
    const int index = nameAt({e.x, e.y});
    // Compared with the pending target when there is one, so moves within that name do not ask for
    // the same switch again.
    if (openIndex_ >= 0 && index >= 0 && index != (switchTo_ >= 0 ? switchTo_ : openIndex_))
        showMenu(index);
}

void MenuBarComponent::showMenu(int barIndex) {
    if (barIndex < 0 || barIndex >= getNumMenus())
        return;
    if (openIndex_ >= 0) {
        // Noted before the dismissal, because menuClosed reads it to open the next menu; a later
        // request overwrites an earlier one.
        switchTo_ = barIndex;
        PopupMenu::dismissAllActiveMenus();
        return;
    }
    const int topLevel = topLevelOf(barIndex);
    const std::vector<MenuEntry> entries =
        topLevel < 0 ? NativeMenuBar::getApplicationMenu() : NativeMenuBar::refillTopMenu(topLevel);
    // The refill may have rebuilt the bar (a model that renames its menus).
    if (barIndex >= getNumMenus())
        return;
    chosen_.clear();
    const PopupMenu menu = popupMenuOf(entries, chosen_);
    NativeMenuBar::menuWillOpen(topLevel);
    openIndex_ = barIndex;
    names_[std::size_t(barIndex)]->repaint();

    PopupMenu::Options options;
    options.targetComponent = names_[std::size_t(barIndex)].get();
    const SafePointer<MenuBarComponent> self(this);
    options.sharesMouseWith = this;
    options.onSideKey = [self](int direction) {
        if (MenuBarComponent* bar = self.getComponent(); bar != nullptr && bar->openIndex_ >= 0) {
            const int n = bar->getNumMenus();
            // Wraps at both ends: with 4 menus, 0 open and direction -1, -1 % 4 stays -1 in C++,
            // plus 4 is 3, and the last menu opens.
            bar->showMenu(((bar->openIndex_ + direction) % n + n) % n);
        }
    };
    // The bar may be destroyed while the menu is up; the close is then still reported, so the
    // opening does not stay counted.
    menu.showMenuAsync(options, [self, barIndex](int result) {
        if (MenuBarComponent* bar = self.getComponent())
            bar->menuClosed(barIndex, result);
        else
            NativeMenuBar::menuDidClose(topLevelOf(barIndex));
    });
}

void MenuBarComponent::menuClosed(int barIndex, int result) {
    // Copied out first, since opening the next menu below refills chosen_. A result of 3 takes
    // chosen_[2]; 0 or a result past the end means no choice.
    const std::optional<MenuEntry> chosen =
        result > 0 && result <= int(chosen_.size()) ? std::optional(chosen_[std::size_t(result - 1)]) : std::nullopt;
    // Reset before showMenu is called, which would otherwise see an open menu and only note the
    // request again.
    openIndex_ = -1;
    if (barIndex < getNumMenus())
        names_[std::size_t(barIndex)]->repaint();
    // The next menu opens before this one counts as closed, so the bar stays active.
    if (const int next = std::exchange(switchTo_, -1); next >= 0)
        showMenu(next);
    NativeMenuBar::menuDidClose(topLevelOf(barIndex));
    // Runs last, so an item's action finds this menu already counted as closed.
    if (chosen)
        NativeMenuBar::choose(*chosen);
}

}  // namespace morvel
