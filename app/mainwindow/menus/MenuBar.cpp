/*
 * Connects the main window to the native menu bar and holds the helpers that the menu builders
 * share. The bar asks for the titles, then for one menu by index, and each request builds that
 * menu anew. Labels, ticks and enabled flags are therefore fixed at build time, and
 * selectionChanged asks for a rebuild to refresh them.
 */
#include "app/base/Language.h"
#include "app/dialogs/AboutWindow.h"
#include "app/mainwindow/menus/Menus.h"
#include "app/mainwindow/window/MainComponent.h"
#include "framework/widgets/menus/NativeMenuBar.h"

namespace ardel {

namespace menus {

void addMenuItem(morvel::PopupMenu& menu, const morvel::String& label, const morvel::String& shortcutText,
                 std::function<void()> action, bool enabled, bool ticked) {
    morvel::PopupMenu::Item item;
    item.text = label;
    item.shortcutText = shortcutText;
    item.action = std::move(action);
    item.isEnabled = enabled;
    item.isTicked = ticked;
    menu.addItem(std::move(item));
}

void addCommandItem(morvel::PopupMenu& menu, const Commands& commands, const char* command, const morvel::String& label,
                    KeyPlace place, bool ticked) {
    // The action copies the command name but refers to `commands`, which must outlive the menu.
    addMenuItem(
        menu, place == KeyPlace::label ? commands.withKey(label, command) : label,
        place == KeyPlace::column ? commands.shortcutText(command) : morvel::String(),
        [&commands, id = std::string(command)] { commands.perform(id); }, commands.isEnabled(command), ticked);
}

}  // namespace menus

std::vector<morvel::String> MainComponent::getMenuBarNames() {
    return {tr("File"),    tr("Edit"),     tr("Clip"),   tr("Sequence"),
            tr("Markers"), tr("Graphics"), tr("Window"), tr("Help")};
}

morvel::PopupMenu MainComponent::getMenuForIndex(int topLevelIndex, const morvel::String&) {
    using Builder = morvel::PopupMenu (*)(MainComponent&);
    // The order must match getMenuBarNames: index 2 is titled "Clip" there and built by
    // menus::clip here. Any index outside the table gives an empty menu.
    static constexpr Builder builders[] = {menus::file,    menus::edit,     menus::clip,   menus::sequence,
                                           menus::markers, menus::graphics, menus::window, menus::help};
    if (topLevelIndex < 0 || topLevelIndex >= int(std::size(builders)))
        return {};
    return builders[topLevelIndex](*this);
}

void MainComponent::selectionChanged() {
    morvel::NativeMenuBar::rebuildNow();
}

void MainComponent::installMenuBar() {
    // Without a native bar, no title menu bar is made either.
    if (!morvel::NativeMenuBar::isAvailable())
        return;
    morvel::NativeAppMenuOptions options;
    options.about = [this] { AboutWindow::open(editor, this, false); };
    options.quit = [this] { requestQuit(); };
    options.applicationName = "Ardel";
    morvel::NativeMenuBar::setModel(this, std::move(options));
    titleMenuBar_ = std::make_unique<TitleMenuBar>();
    addAndMakeVisible(*titleMenuBar_);
}

void MainComponent::removeMenuBar() {
    titleMenuBar_.reset();
    // The model is cleared only while it is still this component, so one set by another owner
    // stays.
    if (morvel::NativeMenuBar::getModel() == this)
        morvel::NativeMenuBar::setModel(nullptr);
}

}  // namespace ardel
