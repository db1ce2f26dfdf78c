#include "app/mainwindow/MainComponent.h"
#include "app/mainwindow/Menus.h"

namespace ardel::menus {

morvel::PopupMenu sequence(MainComponent&) {
    return {};
}

}  // namespace ardel::menus
