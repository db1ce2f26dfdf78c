/*
 * Supplies the window and help menus, each an empty popup for any component.
 */
#include "app/mainwindow/MainComponent.h"
#include "app/mainwindow/Menus.h"

namespace ardel::menus {

morvel::PopupMenu window(MainComponent&) {
    return {};
}

morvel::PopupMenu help(MainComponent&) {
    return {};
}

}  // namespace ardel::menus
