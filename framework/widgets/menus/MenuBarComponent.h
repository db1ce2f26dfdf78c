#pragma once
// The menu bar drawn inside a window (X11 has no global menu): the application menu's name and
// the installed model's names in a row. A click on a name opens its menu below it as a popup
// menu, refilled from the model just before; Left and Right move between the open menus. Where
// the bar sits is the window's.
#include <memory>
#include <vector>

#include "framework/gui/Component.h"
#include "framework/widgets/menus/NativeMenuBar.h"

namespace morvel {

class MenuBarComponent : public Component, private NativeMenuBar::View {
public:
    static constexpr int kNamePadding = 10;  // each side of a name

    MenuBarComponent();
    ~MenuBarComponent() override;

    // The application menu first, then the model's menus.
    int getNumMenus() const { return int(names_.size()); }
    String getMenuTitle(int barIndex) const;
    Rectangle<int> getNameBounds(int barIndex) const;
    // Opens the menu below its name (closing another one first); the choice runs its item.
    void showMenu(int barIndex);
    int getOpenMenuIndex() const { return openIndex_; }
    // The popup menu of filled entries; each leaf's id is its place in `leaves` plus one.
    static PopupMenu popupMenuOf(const std::vector<NativeMenuBar::MenuEntry>& entries,
                                 std::vector<NativeMenuBar::MenuEntry>& leaves);

    void paint(Graphics& g) override;
    void resized() override;
    void mouseDown(const MouseEvent& e) override;
    void mouseMove(const MouseEvent& e) override;

private:
    class Name;
    void menuBarRebuilt() override;
    int nameAt(Point<int> p) const;
    void menuClosed(int barIndex, int result);

    std::vector<std::unique_ptr<Name>> names_;
    std::vector<NativeMenuBar::MenuEntry> chosen_;  // the open menu's leaf entries, by id - 1
    int openIndex_ = -1;
    int switchTo_ = -1;
};

}  // namespace morvel
