#include "app/monitors/FullscreenOutput.h"

#include <algorithm>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/KeyPress.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

FullscreenOutput::FullscreenOutput(Editor& e, std::function<void()> close) : editor(e), onClose(std::move(close)) {
    setName("Ardel");  // the window's title
    setOpaque(true);
    setWantsKeyboardFocus(true);
    view.setRenderer(presenter.get());
    addChildComponent(view);
    presenter->setView(view.repaintHandle());
}

FullscreenOutput::~FullscreenOutput() {
    presenter->setView(nullptr);
    view.detach();
}

morvel::Rectangle<float> FullscreenOutput::fitted() const {
    const float a = float(std::max(pictureAspect, 0.01));
    const float w = std::min(float(getHeight()) * a, float(getWidth())), h = w / a;
    return {(float(getWidth()) - w) * 0.5f, (float(getHeight()) - h) * 0.5f, w, h};
}

void FullscreenOutput::setImage(const morvel::Image& delivered) {
    image = delivered;
    presenter->countFrame();
    if (view.isVisible())
        view.setVisible(false);
    repaint();
}

void FullscreenOutput::resized() {
    view.setBounds(getLocalBounds());
}

void FullscreenOutput::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff000000u));
    if (!image.isNull())
        g.drawImage(image, fitted(), {0, 0, image.getWidth(), image.getHeight()});
}

bool FullscreenOutput::keyPressed(const morvel::KeyPress& key) {
    const int code = key.getKeyCode();
    if (code == morvel::KeyPress::spaceKey) {
        editor.togglePlay();
    } else if (code == morvel::KeyPress::escapeKey) {
        // The window goes after this handler has returned.
        if (onClose)
            morvel::MessageLoop::getInstance().callAsync([close = onClose] { close(); });
    } else if (code == morvel::KeyPress::leftKey) {
        editor.step(-1);
    } else if (code == morvel::KeyPress::rightKey) {
        editor.step(1);
    } else {
        return false;
    }
    return true;
}

}  // namespace ardel
