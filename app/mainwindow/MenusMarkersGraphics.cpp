/*
 * Supplies the markers and graphics menus, each an empty popup for any component.
 */
#include "app/mainwindow/MainComponent.h"
#include "app/mainwindow/Menus.h"

namespace ardel::menus {

morvel::PopupMenu markers(MainComponent&) {
    return {};
}

morvel::PopupMenu graphics(MainComponent&) {
    return {};
}

}  // namespace ardel::menus
