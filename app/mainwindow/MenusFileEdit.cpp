#include "app/mainwindow/MainComponent.h"
#include "app/mainwindow/Menus.h"

namespace ardel::menus {

morvel::PopupMenu file(MainComponent&) {
    return {};
}

morvel::PopupMenu edit(MainComponent&) {
    return {};
}

}  // namespace ardel::menus
