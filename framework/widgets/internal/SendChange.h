#pragma once
// How a widget setter's change reaches the widget's listeners: not at all, before the setter
// returns, or posted to the message loop and dropped when the widget is gone by then.
#include "framework/gui/Component.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/values/NotificationType.h"

namespace morvel {

template <class Widget>
void sendChange(NotificationType notification, Widget& widget, void (Widget::*send)()) {
    if (notification == noNotification)
        return;
    if (notification == notifyAsync) {
        MessageLoop::getInstance().callAsync([self = Component::SafePointer<Widget>(&widget), send] {
            if (Widget* w = self.getComponent())
                (w->*send)();
        });
        return;
    }
    (widget.*send)();
}

}  // namespace morvel
