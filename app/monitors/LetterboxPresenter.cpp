#include "app/monitors/LetterboxPresenter.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/metal/MetalRenderer.h"

namespace ardel {

void LetterboxPresenter::set(std::shared_ptr<morvel::metal::Texture> texture) {
    std::shared_ptr<morvel::metal::MetalView::RepaintHandle> view;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        texture_ = std::move(texture);
        view = view_;
    }
    countFrame();
    if (view != nullptr)
        view->trigger();
}

void LetterboxPresenter::clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    texture_.reset();
}

void LetterboxPresenter::setView(std::shared_ptr<morvel::metal::MetalView::RepaintHandle> view) {
    const std::lock_guard<std::mutex> lock(mutex_);
    view_ = std::move(view);
}

void LetterboxPresenter::setAspect(double aspect) {
    const std::lock_guard<std::mutex> lock(mutex_);
    aspect_ = aspect;
}

void LetterboxPresenter::renderMetal(const morvel::metal::MetalView::Frame& frame) {
    std::shared_ptr<morvel::metal::Texture> texture;
    double aspect = 16.0 / 9.0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        texture = texture_;
        aspect = std::max(aspect_, 0.01);
    }
    const double wd = frame.width / double(frame.scale), hd = frame.height / double(frame.scale);
    const double dw = std::min(hd * aspect, wd), dh = dw / aspect;
    // A picture that fills the drawable texel for texel is shown as it is: no bars, no shading.
    const bool fills = std::lround(dw * frame.scale) == frame.width && std::lround(dh * frame.scale) == frame.height;
    if (texture != nullptr && fills && frame.showWhole(*texture))
        return;
    morvel::metal::MetalRenderer renderer(frame.texture, frame.commandQueue, frame.scale, 1, false);
    if (!renderer.isValid())
        return;
    morvel::Graphics g(renderer);
    g.fillAll(morvel::Colour(0xff000000u));
    if (texture == nullptr || texture->isEmpty())
        return;
    renderer.drawTexture(*texture,
                         morvel::AffineTransform::scale(float(dw / texture->width), float(dh / texture->height))
                             .translated(float((wd - dw) / 2.0), float((hd - dh) / 2.0)),
                         1.0f);
}

}  // namespace ardel
