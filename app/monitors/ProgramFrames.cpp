// The program monitor's frame path: which producer makes the next picture, its job on the
// frame worker, and how the result reaches the screen.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/base/Language.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/values/Timecode.h"
#include "app/monitors/FullscreenOutput.h"
#include "app/monitors/LetterboxPresenter.h"
#include "app/monitors/ProgramMonitor.h"
#include "app/render/PoolMedia.h"
#include "app/render/cpu/Compositor.h"
#include "app/render/cpu/LayerGeometry.h"
#include "app/render/worker/FrameFingerprint.h"
#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/metal/MetalRenderer.h"

namespace ardel {

namespace {

using morvel::Colour;
using morvel::Image;
using morvel::Rectangle;
using Clock = std::chrono::steady_clock;

constexpr Compositor::Options kPreview{Compositor::Options::kPreview};

std::int64_t microsSince(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
}

}  // namespace

// ---- statistics of the producers ----

void ProgramMonitor::RenderStats::count(std::int64_t micros, bool empty) {
    ++renders;
    if (empty)
        ++blank;
    totalMicros += micros;
    std::int64_t seen = maxMicros.load();
    while (micros > seen && !maxMicros.compare_exchange_weak(seen, micros)) {
    }
}

void ProgramMonitor::RenderStats::collect(AnyCompositor& compositor) {
    if (!collectReaders.exchange(false))
        return;
    const std::string text = compositor.takeReaderStats().toStdString();
    const std::lock_guard<std::mutex> lock(mutex);
    readersText = text;
}

// ---- the presenter, on the view's render thread ----

void ProgramMonitor::Presenter::setTexture(std::shared_ptr<morvel::metal::Texture> texture) {
    const std::lock_guard<std::mutex> lock(mutex_);
    texture_ = std::move(texture);
    ++generation_;
}

void ProgramMonitor::Presenter::setOverlay(Image overlay) {
    const std::lock_guard<std::mutex> lock(mutex_);
    overlay_ = std::move(overlay);
}

void ProgramMonitor::Presenter::setImageArea(Rectangle<float> area) {
    const std::lock_guard<std::mutex> lock(mutex_);
    imageArea_ = area;
}

std::shared_ptr<morvel::metal::Texture> ProgramMonitor::Presenter::texture() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return texture_;
}

void ProgramMonitor::Presenter::renderMetal(const morvel::metal::MetalView::Frame& frame) {
    std::shared_ptr<morvel::metal::Texture> texture;
    Image overlay;
    Rectangle<float> area;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        texture = texture_;
        overlay = overlay_;
        area = imageArea_;
        if (statsEnabled) {
            ++draws_;
            if (generation_ != lastDrawnGeneration_)
                ++newFrames_;
            lastDrawnGeneration_ = generation_;
            if (const auto now = Clock::now(); now - lastLog_ >= std::chrono::seconds(1)) {
                std::fprintf(stderr, "presenter: %d yeni kare / %d cizim (1 sn)\n", newFrames_, draws_);
                newFrames_ = draws_ = 0;
                lastLog_ = now;
            }
        }
    }
    morvel::metal::MetalRenderer renderer(frame.texture, frame.commandQueue, frame.scale, 1, false);
    if (!renderer.isValid())
        return;
    morvel::Graphics g(renderer);
    g.fillAll(Colour(0xff000000u));
    if (texture != nullptr && !texture->isEmpty() && area.width > 0.0f && area.height > 0.0f)
        renderer.drawTexture(
            *texture,
            morvel::AffineTransform::scale(area.width / float(texture->width), area.height / float(texture->height))
                .translated(area.x, area.y),
            1.0f);
    if (!overlay.isNull())
        g.drawImage(overlay, Rectangle<float>(0.0f, 0.0f, frame.width / frame.scale, frame.height / frame.scale),
                    {0, 0, overlay.getWidth(), overlay.getHeight()});
}

// ---- the monitor's side, on the message thread ----

bool ProgramMonitor::presentingDirect() const {
    return compositorIsGpu() && view.isPresenting();
}

bool ProgramMonitor::multicamActive() const {
    return multicamView && editor.multicamClipAtPlayhead() != nullptr;
}

void ProgramMonitor::applyViewRule() {
    const bool playing = editor.engine.isPlaying();
    const bool twoUp = editor.trimView.shown || (editor.comparisonView && editor.referenceFrame >= 0 && !playing);
    const bool shown = !twoUp && !multicamActive() && compositorIsGpu();
    if (view.isVisible() != shown)
        view.setVisible(shown);
}

void ProgramMonitor::handOverProxies() {
    for (AnyCompositor* front : {compositor.get(), multicamCompositor.get()}) {
        if (front == nullptr)
            continue;
        if (front->gpu() != nullptr)
            front->gpu()->setUseProxies(editor.proxiesEnabled);
        if (front->cpu() != nullptr)
            front->cpu()->useProxies = editor.proxiesEnabled;
    }
}

Rectangle<float> ProgramMonitor::angleTile(Rectangle<float> area, int count, int index) {
    const int cols = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    const int rows = std::max(1, (count + cols - 1) / cols);
    const float cw = area.width * 0.5f / float(cols), ch = area.height / float(rows);
    const float x = area.x + cw * float(index % cols), y = area.y + ch * float(index / cols);
    return {x + 2.0f, y + 2.0f, std::max(cw - 4.0f, 0.0f), std::max(ch - 4.0f, 0.0f)};
}

morvel::Point<float> ProgramMonitor::pointForSequence(morvel::Point<float> p) {
    const Rectangle<float> r = imageRect();
    const float k = r.width / float(std::max(editor.sequence.width, 1));
    return {r.x + k * p.x, r.y + k * p.y};
}

std::pair<int, int> ProgramMonitor::renderSize() {
    const Rectangle<float> r = imageRect();
    const double q = 2.0 * qualityFactor();
    int width = std::max(16, int(std::floor(q * r.width)));
    int height = std::max(16, int(std::floor(q * r.height)));
    if (fullscreen != nullptr) {
        const double a = std::max(aspect(), 0.01);
        const double m = std::min(2.0 * fullscreen->getWidth(), 2.0 * fullscreen->getHeight() * a);
        width = std::max(width, int(std::floor(m)));
        height = std::max(height, int(std::floor(m / a)));
    }
    const std::shared_ptr<const Sequence> sequence = editor.snapshot();
    if (width > sequence->width) {
        width = sequence->width;
        height = sequence->height;
    }
    return {width, height};
}

// A frame asked for during playback counts also when it arrives after the stop.
void ProgramMonitor::countShown(std::int64_t frame) {
    if ((editor.engine.isPlaying() || frame == awaitedFrame) && frame != lastFrame)
        ++shownFrames;
    if (frame == awaitedFrame)
        awaitedFrame = -1;
}

int ProgramMonitor::droppedFrames() const {
    return std::max(expectedFrames - shownFrames - (awaitedFrame >= 0 ? 1 : 0), 0);
}

void ProgramMonitor::deliverImage(std::int64_t frame, Image delivered) {
    countShown(frame);
    if (fullscreen != nullptr)
        fullscreen->setImage(delivered);
    image = std::move(delivered);
    lastFrame = frame;
    repaint(videoArea);
    view.repaint();
}

// Which producer makes the next picture: a view of its own (the multicam grid, the two-up
// picture), else the playhead's frame from the preview cache, straight into the GPU view, or as
// an image.
void ProgramMonitor::requestFrame() {
    const Rectangle<float> r = imageRect();
    if (r.width < 4.0f)
        return;
    handOverProxies();
    applyViewRule();
    if (submitView(r) || compositor == nullptr)
        return;
    noteAwaitedFrame();
    const FrameJob job = frameJob();
    if (submitCachedFrame(job))
        return;
    if (presentingDirect())
        submitDirectRender(job);
    else
        submitImageRender(job);
}

bool ProgramMonitor::submitView(const Rectangle<float>& r) {
    if (multicamView) {
        if (const Clip* clip = editor.multicamClipAtPlayhead(); clip != nullptr) {
            submitMulticam(*clip, r);
            return true;
        }
    }
    if (editor.trimView.shown) {
        submitTwoUp(editor.trimView.a, editor.trimView.b, r);
        return true;
    }
    if (editor.comparisonView && editor.referenceFrame >= 0 && !editor.engine.isPlaying()) {
        submitTwoUp(editor.referenceFrame, editor.playhead, r);
        return true;
    }
    return false;
}

void ProgramMonitor::noteAwaitedFrame() {
    if (editor.engine.isPlaying())
        awaitedFrame = editor.playhead;
    else if (editor.playhead != awaitedFrame)
        awaitedFrame = -1;
}

ProgramMonitor::FrameJob ProgramMonitor::frameJob() {
    FrameJob job;
    // Named, not bound: clang 14 captures no structured binding.
    const auto size = renderSize();
    job.frame = editor.playhead;
    job.width = size.first;
    job.height = size.second;
    job.sequence = editor.snapshot();
    job.renderer = compositor;
    // Nested sequences are looked up in the library; without a nest clip the copy of every
    // sequence is not needed.
    if (edit::hasNestClip(*job.sequence))
        job.library = editor.library();
    job.outputPresenter = fullscreen != nullptr ? fullscreen->presenter : nullptr;
    return job;
}

bool ProgramMonitor::submitCachedFrame(const FrameJob& job) {
    const std::shared_ptr<RenderCache> cache = editor.previewCache();
    if (cache == nullptr || cache->count() == 0)
        return false;
    const std::uint64_t key = editor.frameKey(job.frame);
    if (key == 0 || !cache->has(key))
        return false;
    const bool direct = presentingDirect();
    const std::int64_t f = job.frame;
    worker.submit(
        [cache, key, direct, shown = presenter, outputPresenter = job.outputPresenter] {
            Image loaded = cache->load(key);
            if (direct && !loaded.isNull()) {
                auto texture = std::make_shared<morvel::metal::Texture>(
                    morvel::metal::Texture::fromImage(loaded, morvel::metal::Texture::Usage::shaderRead));
                if (outputPresenter != nullptr)
                    outputPresenter->set(texture);
                shown->setTexture(texture);
                shown->view->trigger();
            }
            return loaded;
        },
        [this, f, direct](Image loaded) {
            if (loaded.isNull())
                return;
            ++cacheHits;
            if (direct) {
                countShown(f);
                lastFrame = f;
                return;
            }
            deliverImage(f, std::move(loaded));
        });
    return true;
}

void ProgramMonitor::submitDirectRender(const FrameJob& job) {
    const std::int64_t f = job.frame;
    worker.submit(
        [job, shown = presenter, timings = stats] {
            job.renderer->setLibrary(job.library);
            const auto t0 = Clock::now();
            std::shared_ptr<morvel::metal::Texture> texture =
                job.renderer->gpu()->renderTexture(*job.sequence, job.frame, job.width, job.height);
            timings->count(microsSince(t0), texture == nullptr);
            timings->collect(*job.renderer);
            if (texture != nullptr) {
                if (job.outputPresenter != nullptr)
                    job.outputPresenter->set(texture);
                shown->setTexture(texture);
                shown->view->trigger();
            }
            return Image();
        },
        [this, f](Image) {
            countShown(f);
            lastFrame = f;
        });
}

void ProgramMonitor::submitImageRender(const FrameJob& job) {
    const std::int64_t f = job.frame;
    worker.submit(
        [job, timings = stats] {
            job.renderer->setLibrary(job.library);
            const auto t0 = Clock::now();
            Image rendered = job.renderer->render(*job.sequence, job.frame, job.width, job.height, kPreview);
            timings->count(microsSince(t0), rendered.isNull());
            timings->collect(*job.renderer);
            return rendered;
        },
        [this, f](Image rendered) { deliverImage(f, std::move(rendered)); });
}

// Two frames side by side: the trim view's, or the comparison view's reference and playhead.
void ProgramMonitor::submitTwoUp(std::int64_t a, std::int64_t b, const Rectangle<float>& r) {
    if (compositor == nullptr)
        return;
    std::shared_ptr<const Sequence> sequence = editor.snapshot();
    const int width = std::max(32, std::min(int(std::floor(2.0f * r.width)), sequence->width));
    const int height = std::max(18, int(std::int64_t(width) * sequence->height / std::max(sequence->width, 1)));
    morvel::String label;
    const bool comparison = !editor.trimMode && editor.comparisonView;
    if (editor.trimMode) {
        const char* side = editor.trimSide == Editor::TrimSide::rolling       ? "Roll"
                           : editor.trimSide == Editor::TrimSide::outgoingEnd ? "Ripple: outgoing"
                                                                              : "Ripple: incoming";
        label = trf("Trim Mode: {}   {:+} frames   (Left / Right: 1 frame, Shift: 5, Shift+T: side, Esc: done)",
                    tr(side), editor.trimTotal);
    } else if (comparison) {
        label = tr("Comparison View:  reference  |  current");
    }
    const bool trim = editor.trimMode;
    const int trimSide = editor.trimSide;
    std::shared_ptr<AnyCompositor> renderer = compositor;
    std::shared_ptr<const SequenceMap> library = editor.library();
    worker.submit(
        [renderer, sequence, a, b, width, height, library, label, comparison, trim, trimSide] {
            renderer->setLibrary(library);
            Image picture(Image::ARGB, width, height, true);
            morvel::Graphics g(picture);
            g.fillAll(Colour(0xff000000u));
            const int h = height / 2, w = width / 2, y0 = (height - h) / 2;
            if (a >= 0)
                if (Image frame = renderer->render(*sequence, a, w, h, kPreview); !frame.isNull())
                    g.drawImageAt(frame, 0, y0);
            if (b >= 0)
                if (Image frame = renderer->render(*sequence, b, w, h, kPreview); !frame.isNull())
                    g.drawImageAt(frame, w, y0);
            g.setColour(Colour(0xff2d8cebu));
            g.fillRect(Rectangle<int>(w - 1, y0, 2, h));
            const Rectangle<float> labelArea(0.0f, float(std::max(0, y0 - height / 10)), float(width),
                                             float(height / 12));
            if (comparison) {
                g.setFont(theme::font(float(std::max(11, height / 30)), true));
                g.setColour(Colour(0xff9fd0ffu));
                g.drawText(label.toStdString(), labelArea, morvel::Justification::centred);
            }
            if (trim) {
                const float t = float(std::max(2, height / 180));
                g.setColour(Colour(0xffffc83cu));
                if (trimSide == Editor::TrimSide::incomingStart) {
                    g.drawRect(Rectangle<float>(float(w + 1), float(y0), float(w - 1), float(h)), t);
                } else {
                    g.drawRect(Rectangle<float>(0.0f, float(y0), float(w - 1), float(h)), t);
                    if (trimSide != Editor::TrimSide::outgoingEnd)
                        g.drawRect(Rectangle<float>(float(w + 1), float(y0), float(w - 1), float(h)), t);
                }
                g.setFont(theme::font(float(std::max(11, height / 30)), true));
                g.setColour(Colour(0xffffe08au));
                g.drawText(label.toStdString(), labelArea, morvel::Justification::centred);
            }
            g.setFont(theme::monoFont(float(std::max(10, height / 28))));
            g.setColour(Colour(0xffe0e0e0u));
            const float codesY = float((h + height) / 2 + 4);
            if (a >= 0)
                g.drawText(ardel::timecode(a, sequence->fps).toStdString(),
                           Rectangle<float>(0.0f, codesY, float(w), float(height / 12)),
                           morvel::Justification::centred);
            if (b >= 0)
                g.drawText(ardel::timecode(b, sequence->fps).toStdString(),
                           Rectangle<float>(float(w), codesY, float(w), float(height / 12)),
                           morvel::Justification::centred);
            return picture;
        },
        [this](Image picture) {
            const bool stillTwoUp = editor.trimView.shown ||
                                    (editor.comparisonView && editor.referenceFrame >= 0 && !editor.engine.isPlaying());
            if (!stillTwoUp)
                return;
            image = std::move(picture);
            repaint(videoArea);
        });
}

// The angles of the multicam clip in the left half, the program picture in the right.
void ProgramMonitor::submitMulticam(const Clip& clip, const Rectangle<float>& r) {
    const Sequence* found = editor.findSequence(clip.sequence);
    if (found == nullptr || compositor == nullptr)
        return;
    std::shared_ptr<const Sequence> sequence = editor.snapshot();
    const int width = std::max(64, std::min(int(std::floor(2.0f * r.width)), 2 * sequence->width));
    const int height = std::max(36, int(std::int64_t(width) * sequence->height / std::max(sequence->width, 1)));
    if (multicamCompositor == nullptr)
        multicamCompositor = std::make_shared<AnyCompositor>(editor.mediaPool, false);
    auto nested = std::make_shared<const Sequence>(*found);
    std::shared_ptr<AnyCompositor> program = compositor, angles = multicamCompositor;
    std::shared_ptr<const SequenceMap> library = editor.library();
    const std::int64_t playhead = editor.playhead;
    const bool playing = editor.engine.isPlaying();
    worker.submit(
        [program, angles, sequence, nested, library, clip, playhead, width, height, playing] {
            program->setLibrary(library);
            angles->setLibrary(library);
            Image picture(Image::ARGB, width, height, true);
            morvel::Graphics g(picture);
            g.fillAll(Colour(0xff000000u));
            const std::int64_t e = nestedFrame(clip, *sequence, *nested, double(playhead) + 0.5);
            const int n = int(nested->video.size());
            const float nw = float(std::max(nested->width, 1)), nh = float(std::max(nested->height, 1));
            for (int i = 0; i < n; ++i) {
                const Rectangle<float> tile = angleTile({0.0f, 0.0f, float(width), float(height)}, n, i);
                const float tw = std::min(tile.height * nw / nh, tile.width), th = tw * nh / nw;
                Sequence alone = *nested;
                for (int t = 0; t < n; ++t)
                    alone.video[std::size_t(t)].muted = t != i;
                const Image frame = angles->render(alone, e, std::max(16, int(tw)), std::max(9, int(th)), kPreview);
                const Rectangle<float> at(tile.x + (tile.width - tw) / 2.0f, tile.y + (tile.height - th) / 2.0f, tw,
                                          th);
                if (!frame.isNull())
                    g.drawImage(frame, at, {0, 0, frame.getWidth(), frame.getHeight()});
                if (i == clip.angle) {
                    g.setColour(Colour(playing ? 0xffe03030u : 0xffe8c020u));
                    g.drawRect(at.expanded(1.0f, 1.0f), 3.0f);
                }
                g.setFont(theme::font(float(std::max(10, height / 30)), true));
                g.setColour(Colour(0xffffffffu));
                g.drawText(std::to_string(i + 1), at.reduced(6.0f, 4.0f), morvel::Justification::topLeft);
            }
            const float sw = float(std::max(sequence->width, 1)), sh = float(std::max(sequence->height, 1));
            const float pw = std::min(float(height) * sw / sh, float(width) * 0.5f), ph = pw * sh / sw;
            const Image frame =
                program->render(*sequence, playhead, std::max(16, int(pw)), std::max(9, int(ph)), kPreview);
            if (!frame.isNull())
                g.drawImage(
                    frame,
                    {float(width) * 0.5f + (float(width) * 0.5f - pw) / 2.0f, (float(height) - ph) / 2.0f, pw, ph},
                    {0, 0, frame.getWidth(), frame.getHeight()});
            return picture;
        },
        [this](Image picture) {
            if (!multicamActive())
                return;  // switched off meanwhile: a late grid is dropped
            image = std::move(picture);
            repaint(videoArea);
        });
}

std::string ProgramMonitor::overlayKeyText() {
    const int advanced = droppedFrames();
    std::string key =
        fmt::format("{}x{}|{}|{}|{}|{}|{}|{}", videoArea.width, videoArea.height, editor.engine.isPlaying(),
                    zoomBox.getSelectedId(), compositorIsGpu(), safeMargins, editor.voiceoverRecording(), advanced);
    if (const Clip* clip = editor.primarySelectedClip(); clip != nullptr && !editor.engine.isPlaying() &&
                                                         clip->start <= editor.playhead &&
                                                         editor.playhead < clip->start + clip->dur) {
        PoolMedia media(editor.mediaPool);
        const ClipFrame f = Compositor::clipFrame(editor.sequence, *clip, media, editor.playhead);
        key += fmt::format("|{}|{:.1f},{:.1f},{:.1f},{:.1f},{:.3f}", clip->id, f.x, f.y, f.width, f.height, f.rotation);
    }
    key += maskOverlayKey();
    // The shape being drawn is part of the picture too: without it the preview would not follow
    // the pointer on the direct path.
    if (drag.drawingShape) {
        const Rectangle<double> box = drawnShapeBox();
        key +=
            fmt::format("|shape{}:{:.1f},{:.1f},{:.1f},{:.1f}", int(editor.tool), box.x, box.y, box.width, box.height);
    }
    return key;
}

void ProgramMonitor::updateOverlay(bool force) {
    if (!view.isPresenting())
        return;
    std::string key = overlayKeyText();
    if (!force && key == overlayKey)
        return;
    overlayKey = key;
    ++overlayRenders;
    const float s = std::max(view.getDisplayScale(), 1.0f);
    Image overlay(Image::ARGB, std::max(1, int(std::lround(s * float(videoArea.width)))),
                  std::max(1, int(std::lround(s * float(videoArea.height)))), true);
    {
        morvel::Graphics g(overlay);
        g.addTransform(morvel::AffineTransform::scale(s).translated(-s * float(videoArea.x), -s * float(videoArea.y)));
        paintOverlay(g);
        paintOverlayInfo(g);
    }
    presenter->setOverlay(std::move(overlay));
    view.triggerRepaint();
}

void ProgramMonitor::resized() {
    MonitorBase::resized();
    view.setBounds(videoArea);
    view.setVisible(compositorIsGpu());
    const Rectangle<float> r = imageRect();
    presenter->setImageArea(r.translated(-float(videoArea.x), -float(videoArea.y)));
    overlayKey.clear();
    updateOverlay(false);
}

void ProgramMonitor::renderEngineChanged() {
    if (proxiesButton != nullptr) {
        proxiesButton->active = editor.proxiesEnabled;
        proxiesButton->repaint();
    }
    compositor = std::make_shared<AnyCompositor>(editor.mediaPool, editor.gpuRendering);
    resized();
    requestFrame();
    repaint();
}

}  // namespace ardel
