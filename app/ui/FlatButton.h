#pragma once
// A rounded text button; a primary one (a dialog's default, e.g. "OK") is filled with the
// accent colour and has bold white text. A release inside the button clicks.
#include <functional>

#include "framework/gui/Component.h"

namespace ardel {

class FlatButton : public morvel::Component {
public:
    explicit FlatButton(const morvel::String& label);

    morvel::String label;  // already translated by the owner
    std::function<void()> onClick;
    bool primary = false;

    void mouseEnter(const morvel::MouseEvent&) override { repaint(); }
    void mouseExit(const morvel::MouseEvent&) override { repaint(); }
    void mouseUp(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
};

}  // namespace ardel
