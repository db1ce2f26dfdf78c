/*
 * Holds the process-wide menu state and turns the model's popup menus into tagged entries that a
 * bar can show and run. setModel installs a model and watches it; a change leads to rebuildNow,
 * which clears the menus, reads the names, refills each top menu and tells the views. Each leaf
 * gets a new tag that maps to a copy of its item, and choose, performItem and keyPressed go back
 * through that tag to the model's invokeItem. refillTopMenu checks the state again after asking
 * the model, which may replace or rebuild the menus during the call.
 */
#include "framework/widgets/menus/NativeMenuBar.h"

#include <errno.h>

#include <algorithm>
#include <map>
#include <memory>

#include "framework/core/Unicode.h"
#include "framework/gui/Application.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/widgets/windows/AlertWindow.h"

namespace morvel {

namespace {

using MenuEntry = NativeMenuBar::MenuEntry;

struct Entry {
    int topLevelIndex = 0;  // -1: the application menu's extra items
    PopupMenu::Item item;
};

// Rebuilds on two paths: directly when the model reports a change, and after the current message
// when setModel has triggered the update.
class ModelWatcher final : public MenuBarModel::Listener, public AsyncUpdater {
public:
    void menuBarItemsChanged(MenuBarModel*) override { NativeMenuBar::rebuildNow(); }
    void handleAsyncUpdate() override { NativeMenuBar::rebuildNow(); }
};

struct MenuState {
    MenuBarModel* model = nullptr;
    NativeAppMenuOptions options;
    std::vector<std::vector<MenuEntry>> topMenus;
    std::vector<String> names;
    // Leaf items by tag; refilling a menu drops its old tags first, so the map does not grow with
    // each refill.
    std::map<std::int64_t, Entry> entries;
    // Not reset by clearMenus or a new model, so a tag held by a menu from before a rebuild finds
    // nothing instead of another item.
    std::int64_t nextTag = 1;
    std::unique_ptr<ModelWatcher> watcher;
    int openMenuCount = 0;
    int windowsMenu = -1;
    std::vector<NativeMenuBar::View*> views;
};

MenuState& state() {
    static MenuState s;
    return s;
}

// Text that is not valid UTF-8 is shown as empty instead of being passed on to the views.
String validOrEmpty(const String& text) {
    return unicode::isValidUTF8(text.toStringView()) ? text : String();
}

// Sub-menus are filled by recursion under the same topLevelIndex, so erasing by that index removes
// their leaves too. Only leaves get a tag and an action, which keeps headers and sub-menu titles
// from being run or matched by a key.
std::vector<MenuEntry> fill(const PopupMenu& menu, int topLevelIndex) {
    MenuState& s = state();
    std::vector<MenuEntry> filled;
    for (const PopupMenu::Item& item : menu.getItems()) {
        MenuEntry entry;
        if (item.isSeparator) {
            entry.shown.separator = true;
            filled.push_back(std::move(entry));
            continue;
        }
        entry.shown.title = validOrEmpty(item.text);
        if (item.isSectionHeader) {
            entry.shown.enabled = false;
            entry.isHeader = true;
        } else if (item.subMenu != nullptr) {
            entry.shown.hasSubmenu = true;
            entry.shown.enabled = item.isEnabled;
            entry.subMenu = fill(*item.subMenu, topLevelIndex);
        } else {
            entry.tag = s.nextTag++;
            s.entries[entry.tag] = {topLevelIndex, item};
            entry.action = MenuEntry::Action::model;
            entry.shown.enabled = item.isEnabled;
            entry.shown.ticked = item.isTicked;
            const KeyEquivalent key = NativeMenuBar::keyEquivalentFor(item.shortcutText);
            if (!key.text.empty()) {
                entry.shown.keyEquivalent = String(key.text);
                entry.shown.command = key.command;
                entry.shown.shift = key.shift;
                entry.shown.option = key.option;
                entry.shown.control = key.control;
            }
            entry.shortcutText = NativeMenuBar::keyTextFor(item.shortcutText);
        }
        filled.push_back(std::move(entry));
    }
    return filled;
}

// These entries keep tag 0 and are run by their action alone. A key of "q" means q with the
// command modifier, and its text is made from "cmd + q".
MenuEntry applicationItem(const String& title, MenuEntry::Action action, const char* key) {
    MenuEntry entry;
    entry.shown.title = title;
    entry.action = action;
    if (key != nullptr) {
        entry.shown.keyEquivalent = key;
        entry.shown.command = true;
        entry.shortcutText = NativeMenuBar::keyTextFor(String("cmd + ") + key);
    }
    return entry;
}

MenuEntry separator() {
    MenuEntry entry;
    entry.shown.separator = true;
    return entry;
}

void tellViews() {
    // Works on a copy and looks each view up again, because a rebuild may add or remove views; a
    // removed one could already be destroyed and must not be called.
    const std::vector<NativeMenuBar::View*> views = state().views;
    for (NativeMenuBar::View* view : views)
        if (std::find(state().views.begin(), state().views.end(), view) != state().views.end())
            view->menuBarRebuilt();
}

void clearMenus() {
    MenuState& s = state();
    s.entries.clear();
    s.topMenus.clear();
    s.names.clear();
    s.windowsMenu = -1;
}

void invokeTag(std::int64_t tag) {
    MenuState& s = state();
    const auto it = s.entries.find(tag);
    if (it == s.entries.end() || s.model == nullptr)
        return;
    const Entry entry = it->second;  // the call may refill the menus
    s.model->invokeItem(entry.item, entry.topLevelIndex);
}

bool validTopLevel(int index) {
    return state().model != nullptr && index >= 0 && index < int(state().topMenus.size());
}

// The characters and all four flags have to agree, so command with s does not match command and
// shift with s.
KeyEquivalent keyOf(const NativeMenuBar::InstalledItem& shown) {
    return {shown.keyEquivalent.toStdString(), shown.command, shown.shift, shown.option, shown.control};
}

// The enabled leaf entry with an action and that key, depth first.
const MenuEntry* findByKey(const std::vector<MenuEntry>& menu, const KeyEquivalent& key) {
    for (const MenuEntry& entry : menu) {
        if (entry.shown.hasSubmenu) {
            // A disabled sub-menu hides its leaves from keys, even the enabled ones.
            if (!entry.shown.enabled)
                continue;
            if (const MenuEntry* found = findByKey(entry.subMenu, key))
                return found;
        } else if (entry.action != MenuEntry::Action::none && entry.shown.enabled &&
                   !entry.shown.keyEquivalent.isEmpty() && keyOf(entry.shown) == key) {
            return &entry;
        }
    }
    return nullptr;
}

String applicationName() {
    if (const String& given = state().options.applicationName; given.isNotEmpty())
        return given;
    // The program's name as glibc gives it, without the directory.
    const char* name = program_invocation_short_name;
    return name != nullptr && *name != '\0' ? String(name) : String("Application");
}

}  // namespace

// ---- Installing and rebuilding ----

void NativeMenuBar::setModel(MenuBarModel* model, NativeAppMenuOptions options) {
    MenuState& s = state();
    if (s.watcher == nullptr)
        s.watcher = std::make_unique<ModelWatcher>();
    // The old model has to drop the watcher before the pointer is replaced, or its changes would
    // still rebuild the new model's menus.
    if (s.model != nullptr)
        s.model->removeListener(s.watcher.get());
    s.model = model;
    s.options = std::move(options);
    // Menus still open were counted for the old installation; a close that arrives while the count
    // is 0 is ignored.
    s.openMenuCount = 0;
    if (model != nullptr) {
        model->addListener(s.watcher.get());
        ComponentPeer::setUnhandledKeyHandler([](const KeyPress& key) { return NativeMenuBar::keyPressed(key); });
        rebuildNow();
        // A second rebuild after the current message picks up what the model changed in between.
        s.watcher->triggerAsyncUpdate();
        return;
    }
    s.watcher->cancelPendingUpdate();
    clearMenus();
    // The application menu's keys (Quit) stay.
    ComponentPeer::setUnhandledKeyHandler([](const KeyPress& key) { return NativeMenuBar::keyPressed(key); });
    tellViews();
}

MenuBarModel* NativeMenuBar::getModel() {
    return state().model;
}

void NativeMenuBar::modelDestroyed(MenuBarModel* model) {
    MenuState& s = state();
    if (s.model != model || model == nullptr)
        return;
    s.model = nullptr;  // not told of the watcher any more: it is going
    // setModel takes the options by value, so they are moved into its parameter before being
    // assigned back to the state.
    setModel(nullptr, std::move(s.options));
}

void NativeMenuBar::rebuildNow() {
    MenuState& s = state();
    if (s.model == nullptr)
        return;
    clearMenus();
    s.names = s.model->getMenuBarNames();
    s.topMenus.resize(s.names.size());
    // With two menus of that name the last one is taken; with none the index stays at the -1 set
    // by clearMenus.
    for (std::size_t i = 0; i < s.names.size(); ++i)
        if (s.names[i] == s.options.windowsMenuName)
            s.windowsMenu = int(i);
    // The size is read anew on each pass because a refill calls the model, which may rebuild the
    // menus.
    for (int i = 0; i < int(s.topMenus.size()); ++i)
        refillTopMenu(i);
    tellViews();
}

std::vector<MenuEntry> NativeMenuBar::refillTopMenu(int topLevelIndex) {
    MenuState& s = state();
    if (!validTopLevel(topLevelIndex))
        return {};
    // The old tags go before the model is asked, so an entry from an earlier fill no longer runs
    // anything.
    std::erase_if(s.entries, [topLevelIndex](const auto& e) { return e.second.topLevelIndex == topLevelIndex; });
    const PopupMenu menu = s.model->getMenuForIndex(topLevelIndex, s.names[std::size_t(topLevelIndex)]);
    // The model may have been replaced or rebuilt meanwhile.
    if (!validTopLevel(topLevelIndex))
        return {};
    s.topMenus[std::size_t(topLevelIndex)] = fill(menu, topLevelIndex);
    return s.topMenus[std::size_t(topLevelIndex)];
}

std::vector<String> NativeMenuBar::getInstalledMenuTitles() {
    std::vector<String> titles;
    for (const String& name : state().names)
        titles.push_back(validOrEmpty(name));
    return titles;
}

std::vector<NativeMenuBar::InstalledItem> NativeMenuBar::getInstalledItems(int topLevelIndex) {
    std::vector<InstalledItem> items;
    for (const MenuEntry& entry : refillTopMenu(topLevelIndex))
        items.push_back(entry.shown);
    return items;
}

// itemIndex counts rows as getInstalledItems lists them, separators and headers included; leaves
// inside sub-menus cannot be reached this way.
bool NativeMenuBar::performItem(int topLevelIndex, int itemIndex) {
    const std::vector<MenuEntry> menu = refillTopMenu(topLevelIndex);
    if (itemIndex < 0 || itemIndex >= int(menu.size()))
        return false;
    const MenuEntry& entry = menu[std::size_t(itemIndex)];
    if (!entry.shown.enabled || entry.shown.separator || entry.shown.hasSubmenu || entry.tag == 0)
        return false;
    if (state().entries.count(entry.tag) == 0 || state().model == nullptr)
        return false;
    invokeTag(entry.tag);
    return true;
}

int NativeMenuBar::getWindowsMenuIndex() {
    return state().windowsMenu;
}

std::int64_t NativeMenuBar::getNextTag() {
    return state().nextTag;
}

// ---- The application menu ----

String NativeMenuBar::getApplicationMenuTitle() {
    return applicationName();
}

// Built anew on each call: About, extra items, settings and Quit, with a separator before each
// group after the first. One extra item and no preferences callback make five rows.
std::vector<MenuEntry> NativeMenuBar::getApplicationMenu() {
    MenuState& s = state();
    const String name = applicationName();
    std::vector<MenuEntry> menu;
    menu.push_back(applicationItem("About " + name, MenuEntry::Action::about, nullptr));
    // Drops the extra items' tags from the last call; without this the map would grow with each
    // call.
    std::erase_if(s.entries, [](const auto& e) { return e.second.topLevelIndex == -1; });
    if (!s.options.extraItems.empty()) {
        menu.push_back(separator());
        PopupMenu extras;
        for (const PopupMenu::Item& item : s.options.extraItems)
            extras.addItem(item);
        for (MenuEntry& entry : fill(extras, -1)) {
            // Shown enabled, as every item of this menu; the model ignores a disabled one.
            entry.shown.enabled = true;
            menu.push_back(std::move(entry));
        }
    }
    if (s.options.preferences) {
        menu.push_back(separator());
        menu.push_back(applicationItem(s.options.preferencesTitle, MenuEntry::Action::preferences, ","));
    }
    menu.push_back(separator());
    menu.push_back(applicationItem("Quit " + name, MenuEntry::Action::quit, "q"));
    return menu;
}

// ---- Opening, choosing and keys ----

void NativeMenuBar::menuWillOpen(int) {
    MenuState& s = state();
    // Only the step from 0 to 1 tells the model. Switching between menus takes the count from 1 to
    // 2 and back to 1, which stays silent.
    if (s.openMenuCount++ == 0 && s.model != nullptr)
        s.model->menuBarActivated(true);
}

void NativeMenuBar::menuDidClose(int) {
    MenuState& s = state();
    // setModel may have reset the count while a menu was open; going below 0 would spoil the count
    // for later openings.
    if (s.openMenuCount == 0)
        return;
    if (--s.openMenuCount == 0 && s.model != nullptr)
        s.model->menuBarActivated(false);
}

int NativeMenuBar::getOpenMenuCount() {
    return state().openMenuCount;
}

void NativeMenuBar::choose(const MenuEntry& entry) {
    const NativeAppMenuOptions& options = state().options;
    switch (entry.action) {
        case MenuEntry::Action::model:
            invokeTag(entry.tag);
            break;
        case MenuEntry::Action::about:
            if (options.about)
                options.about();
            else
                AlertWindow::showMessageBoxAsync(AlertWindow::InfoIcon, "About " + applicationName(),
                                                 applicationName());
            break;
        case MenuEntry::Action::preferences:
            if (options.preferences)
                options.preferences();
            break;
        case MenuEntry::Action::quit:
            if (options.quit)
                options.quit();
            else
                quitApp();
            break;
        case MenuEntry::Action::none:
            break;
    }
}

// Each top menu is refilled before it is searched, so a match rests on the model's current enabled
// states. The application menu wins over a model item with the same key. True means the key is
// used up, even when choose finds nothing to run.
bool NativeMenuBar::keyPressed(const KeyPress& key) {
    const KeyEquivalent wanted = keyEquivalentFor(key);
    if (wanted.text.empty())
        return false;
    // The application menu first, then every top menu as it is now.
    const std::vector<MenuEntry> application = getApplicationMenu();
    if (const MenuEntry* found = findByKey(application, wanted)) {
        const MenuEntry chosen = *found;
        choose(chosen);
        return true;
    }
    for (int i = 0; i < int(state().topMenus.size()); ++i) {
        const std::vector<MenuEntry> menu = refillTopMenu(i);
        if (const MenuEntry* found = findByKey(menu, wanted)) {
            const MenuEntry chosen = *found;
            choose(chosen);
            return true;
        }
    }
    return false;
}

void NativeMenuBar::addView(View* view) {
    if (std::find(state().views.begin(), state().views.end(), view) == state().views.end())
        state().views.push_back(view);
}

void NativeMenuBar::removeView(View* view) {
    std::erase(state().views, view);
}

}  // namespace morvel
