#pragma once
// A menu as JSON for golden comparisons: every item with its label, shortcut text, flags and
// sub-menu, in order.
#include <string>

#include "framework/core/JSON.h"
#include "framework/widgets/menus/PopupMenu.h"

namespace test::menus {

inline morvel::Var dumpItems(const morvel::PopupMenu& menu) {
    morvel::Var items = morvel::Var::array();
    for (const morvel::PopupMenu::Item& item : menu.getItems()) {
        if (item.isSeparator) {
            items.append(morvel::Var::object({{"separator", true}}));
            continue;
        }
        morvel::Var entry = morvel::Var::object({{"label", item.text},
                                                 {"shortcut", item.shortcutText},
                                                 {"enabled", item.isEnabled},
                                                 {"ticked", item.isTicked}});
        if (item.subMenu != nullptr)
            entry.setProperty("subMenu", dumpItems(*item.subMenu));
        items.append(std::move(entry));
    }
    return items;
}

// Indented, one key a line, so that a golden file's diff names the item that changed.
inline std::string dumpJson(const morvel::PopupMenu& menu) {
    morvel::JSON::FormatOptions options;
    options.layout = morvel::JSON::Layout::indented;
    return morvel::JSON::toString(dumpItems(menu), options).toStdString() + "\n";
}

}  // namespace test::menus
