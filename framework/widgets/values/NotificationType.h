#pragma once
// Whom a widget setter tells of the change it makes.
#include <cstdint>

namespace morvel {

enum NotificationType : std::int32_t {
    noNotification = 0,  // nobody
    notifyNow = 1,       // the listeners, before the setter returns (so does any other value but 3)
    notifyAsync = 3,     // posted to the message loop; nothing when the widget is gone by then
};

}  // namespace morvel
