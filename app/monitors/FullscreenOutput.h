#pragma once
// The program picture alone on a whole display: textures through its own letterboxing
// presenter, images painted letterboxed. Escape closes it once its key handler has returned;
// Space, Left and Right drive the Editor's transport as in the main window.
#include <functional>
#include <memory>

#include "app/editor/Editor.h"
#include "app/monitors/LetterboxPresenter.h"
#include "framework/gui/Component.h"
#include "framework/metal/MetalView.h"

namespace ardel {

class FullscreenOutput : public morvel::Component {
public:
    FullscreenOutput(Editor& editor, std::function<void()> onClose);
    ~FullscreenOutput() override;

    std::int64_t framesReceived() const { return presenter->framesReceived.load(); }
    // The picture's place: the widest rectangle of pictureAspect in the window, centred.
    morvel::Rectangle<float> fitted() const;
    void setImage(const morvel::Image& image);

    void resized() override;
    void paint(morvel::Graphics& g) override;
    bool keyPressed(const morvel::KeyPress& key) override;

    std::shared_ptr<LetterboxPresenter> presenter = std::make_shared<LetterboxPresenter>();
    double pictureAspect = 16.0 / 9.0;
    Editor& editor;
    std::function<void()> onClose;
    morvel::Image image;
    morvel::metal::MetalView view;
};

}  // namespace ardel
