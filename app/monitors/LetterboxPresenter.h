#pragma once
// A GPU view's renderer that shows one texture letterboxed by an aspect: the source monitor's
// and the full-screen output's. It keeps its view's repaint handle, never the view, so a frame
// handed over while the view goes asks nothing of it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/metal/MetalView.h"
#include "framework/metal/Texture.h"

namespace ardel {

class LetterboxPresenter final : public morvel::metal::MetalView::Renderer {
public:
    // Any thread: the texture to show, counted, and a repaint of the view when there is one.
    void set(std::shared_ptr<morvel::metal::Texture> texture);
    void clear();
    void setView(std::shared_ptr<morvel::metal::MetalView::RepaintHandle> view);
    void setAspect(double aspect);
    // Any thread: one more frame handed over (a texture or an image).
    void countFrame() { ++framesReceived; }

    void renderMetal(const morvel::metal::MetalView::Frame& frame) override;

    std::atomic<std::int64_t> framesReceived{0};

private:
    std::mutex mutex_;
    std::shared_ptr<morvel::metal::Texture> texture_;
    std::shared_ptr<morvel::metal::MetalView::RepaintHandle> view_;
    double aspect_ = 16.0 / 9.0;
};

}  // namespace ardel
