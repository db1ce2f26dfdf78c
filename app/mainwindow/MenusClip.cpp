/*
 * Supplies the clip menu as an empty popup without items.
 */
#include "app/mainwindow/MainComponent.h"
#include "app/mainwindow/Menus.h"

namespace ardel::menus {

morvel::PopupMenu clip(MainComponent&) {
    return {};
}

}  // namespace ardel::menus
