/*
 * Shows a single media item, with its marks, transport buttons and picture or waveform. The editor
 * keeps the position and marks in seconds; this class converts them to frames with fps() and back.
 * A change of source or position arrives in sourceChanged, which ends in requestFrame. From there
 * a frame takes one of two ways: as a GPU texture through the presenter to the view, or as an
 * ordinary picture in image, which the view's fallback painter draws. Worker jobs share ownership
 * of the compositor, presenter and reader they use, so these can be replaced here while a job
 * runs.
 */
#include "app/monitors/SourceMonitor.h"

#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/render/cpu/Compositor.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {

namespace {

using morvel::Colour;
using morvel::Image;
using morvel::Rectangle;

// Shorter movements count as a click, so a slightly unsteady press starts no drag.
constexpr float kDragDistance = 6.0f;
constexpr int kDragImageWidth = 160;

// A sequence of the item alone, for the GPU compositor: frame `last` is its last frame.
Sequence oneClipSequence(const MediaInfo& info, std::int64_t last) {
    Sequence s;
    s.width = std::max(info.width, 16);
    s.height = std::max(info.height, 16);
    // The same fallback of 30 as in requestFrame; if they differed, the frame number computed
    // there would mean another time here.
    s.fps = info.fps > 0.0 ? info.fps : 30.0;
    s.video.resize(1);
    Clip clip;
    clip.id = 1;
    clip.kind = ClipKind::video;
    clip.media = info.id;
    clip.start = 0;
    // The clip covers frames 0 to last inclusive: for last 0 it is one frame long, and the
    // requested frame is still inside it.
    clip.dur = last + 1;
    clip.in = 0.0;
    clip.srcLen = info.duration;
    clip.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
    s.video[0].clips.push_back(clip);
    return s;
}

}  // namespace

SourceMonitor::SourceMonitor(Editor& e) : MonitorBase(e) {
    view.setRenderer(presenter.get());
    presenter->setView(view.repaintHandle());
    compositor = std::make_shared<AnyCompositor>(editor.mediaPool, editor.gpuRendering);
    // requestFrame picks its path by whether the view is presenting, so a change there calls for a
    // new frame on the other path.
    view.onPresentingChanged = [this](bool) {
        requestFrame();
        repaint();
    };
    // The view paints in its own coordinates, while imageRect is in the monitor's, hence the shift
    // by the video area's origin. Without a picture it stays black.
    view.onPaintFallback = [this](morvel::Graphics& g) {
        g.fillAll(Colour(0xff000000u));
        if (!image.isNull())
            g.drawImage(image, imageRect().translated(-float(videoArea.x), -float(videoArea.y)),
                        {0, 0, image.getWidth(), image.getHeight()});
    };
    addChildComponent(view);
    using theme::Icon;
    // The keys' own commands, on the source.
    const auto command = [this](Icon icon, const char* id, const char* label) {
        return addButton(icon, id, tr(label), CommandScope::source);
    };
    command(Icon::markIn, "markIn", "Mark In");
    command(Icon::markOut, "markOut", "Mark Out");
    command(Icon::goToIn, "goToIn", "Go to In");
    command(Icon::stepBack, "stepBack", "Step Back 1 Frame");
    // Kept because playStateChanged swaps this button's icon.
    playButton = command(Icon::play, "play", "Play-Stop Toggle");
    command(Icon::stepForward, "stepFwd", "Step Forward 1 Frame");
    command(Icon::goToOut, "goToOut", "Go to Out");
    command(Icon::insert, "insert", "Insert");
    command(Icon::overwrite, "overwrite", "Overwrite");
    timecode.onChange = [this](std::int64_t frame) { editor.setSourcePosition(double(frame) / fps()); };
}

SourceMonitor::~SourceMonitor() {
    // A job still running may hold the presenter and hand it a texture later, so the presenter
    // must forget the view before the view goes.
    presenter->setView(nullptr);
    view.detach();
}

// Id 0 stands for no source. Callers test the result each time, since an item can also leave the
// pool while its id is still set.
std::optional<MediaInfo> SourceMonitor::item() {
    if (editor.sourceMedia == 0)
        return std::nullopt;
    return editor.mediaPool.info(editor.sourceMedia);
}

// Items without a rate of their own count in the sequence's frames.
double SourceMonitor::fps() {
    const auto info = item();
    return info && info->fps > 0.0 ? info->fps : editor.sequence.fps;
}

double SourceMonitor::aspect() {
    const auto info = item();
    return info && info->width >= 1 ? double(info->width) / double(std::max(info->height, 1)) : 16.0 / 9.0;
}

// A still has no length, so it takes the editor's setting: 5 seconds at 25 frames per second give
// 125. Without an item the result is 1, not 0.
double SourceMonitor::durationFrames() {
    const auto info = item();
    if (!info)
        return 1.0;
    return (info->kind == MediaKind::image ? editor.stillSeconds : info->duration) * fps();
}

double SourceMonitor::positionFrames() {
    return editor.sourcePosition * fps();
}

void SourceMonitor::scrubTo(double frame) {
    editor.setSourcePosition(frame / fps());
}

// A negative value means the mark is not set and is passed on as -1; 0 seconds is a real mark at
// the first frame.
double SourceMonitor::inFrames() {
    return editor.sourceIn >= 0.0 ? editor.sourceIn * fps() : -1.0;
}

double SourceMonitor::outFrames() {
    return editor.sourceOut >= 0.0 ? editor.sourceOut * fps() : -1.0;
}

// Twice the displayed size, times the quality factor: a picture shown 800 wide at factor 0.5 is
// rendered 800 wide. Neither side goes below 16.
std::pair<int, int> SourceMonitor::renderSize() {
    const Rectangle<float> r = imageRect();
    const double q = qualityFactor();
    return {std::max(16, int(std::floor(q * 2.0 * r.width))), std::max(16, int(std::floor(q * 2.0 * r.height)))};
}

void SourceMonitor::requestFrame() {
    const auto info = item();
    // Without an item, or with sound alone, there is nothing to render. The view is hidden so that
    // it does not cover the text or waveform that paint draws.
    if (!info || (!info->hasVideo && info->kind != MediaKind::image)) {
        image = {};
        presenter->clear();
        view.setVisible(false);
        repaint();
        return;
    }
    if (compositor != nullptr) {
        // Passed on with each request, so a changed proxy setting takes effect from the next
        // frame.
        if (compositor->gpu() != nullptr)
            compositor->gpu()->setUseProxies(editor.proxiesEnabled);
        if (compositor->cpu() != nullptr)
            compositor->cpu()->useProxies = editor.proxiesEnabled;
    }
    // Named, not bound: clang 14 captures no structured binding.
    const auto size = renderSize();
    const int w = size.first, h = size.second;
    if (compositor != nullptr && compositor->gpu() != nullptr) {
        // The view has to be visible before it can present. Until it does, the code falls through
        // to the CPU path below, and onPresentingChanged asks again later.
        if (!view.isVisible())
            view.setVisible(true);
        presenter->setAspect(aspect());
        if (view.isPresenting()) {
            const double t = info->kind == MediaKind::image ? 0.0 : editor.sourcePosition;
            const double rate = info->fps > 0.0 ? info->fps : 30.0;
            // A position stored as frame / rate can come back slightly below the whole number; the
            // epsilon keeps floor from showing the frame before.
            const auto f = std::int64_t(std::floor(t * rate + kFrameEpsilon));
            auto sequence = std::make_shared<const Sequence>(oneClipSequence(*info, f));
            // Does not enlarge the source: a 1920 by 1080 item is rendered 1920 wide for a request
            // of 2400, and 960 by 540 for a request of 960.
            const int width = std::min(sequence->width, w);
            const int height = std::max(16, width * sequence->height / sequence->width);
            std::shared_ptr<AnyCompositor> renderer = compositor;
            std::shared_ptr<LetterboxPresenter> shown = presenter;
            // The texture goes straight to the presenter, so the returned image is empty and the
            // second function ignores it. If rendering fails, nothing is set and the earlier
            // texture stays.
            worker.submit(
                [renderer, sequence, f, width, height, shown] {
                    if (auto texture = renderer->gpu()->renderTexture(*sequence, f, width, height))
                        shown->set(std::move(texture));
                    return Image();
                },
                [](Image) {});
            return;
        }
    }
    // Stills come whole from the pool and need no worker; paint scales them. If the pool has none,
    // the earlier picture remains.
    if (info->kind == MediaKind::image) {
        if (const auto still = editor.mediaPool.image(info->id))
            image = *still;
        repaint();
        return;
    }
    if (info->offline) {
        image = mediaOfflineImage(w, h);
        repaint();
        return;
    }
    const morvel::String path = editor.mediaPool.videoPath(info->id, editor.proxiesEnabled);
    const std::int32_t id = info->id;
    const double seconds = editor.sourcePosition;
    const bool proxies = editor.proxiesEnabled;
    // The holder keeps the file open between requests, so that scrubbing does not reopen it for
    // each frame.
    std::shared_ptr<ReaderHolder> holder = reader;
    // Captured by reference: the pool has to outlive the jobs submitted here.
    MediaPool& pool = editor.mediaPool;
    worker.submit(
        [holder, path, id, seconds, w, h, proxies, &pool] {
            // Held over both reopening and decoding, so that no other job can swap the reader
            // while a frame is being read.
            const std::lock_guard<std::mutex> lock(holder->mutex);
            // The path tells whether the open reader still fits. It differs for another item, and
            // also when the proxy setting leads to another file. After a failed open the reader is
            // null, so the next job tries again.
            if (holder->reader == nullptr || holder->path != path) {
                holder->reader.reset();
                holder->reader = pool.openVideo(id, proxies);
                holder->path = path;
                ++holder->opens;
            }
            return holder->reader != nullptr ? holder->reader->frameAt(seconds, w, h) : Image();
        },
        [this, id](Image decoded) {
            // A failed decode, or one for an item that is no longer loaded, leaves the present
            // picture alone.
            if (!decoded.isNull() && editor.sourceMedia == id)
                image = std::move(decoded);
            repaint();
        });
}

void SourceMonitor::resized() {
    MonitorBase::resized();
    view.setBounds(videoArea);
    view.setVisible(compositor != nullptr && compositor->gpu() != nullptr && item().has_value());
}

void SourceMonitor::renderEngineChanged() {
    compositor = std::make_shared<AnyCompositor>(editor.mediaPool, editor.gpuRendering);
    // Besides the layout, this decides anew whether the view shows, which depends on the new
    // compositor having a GPU side.
    resized();
    requestFrame();
}

void SourceMonitor::sourceChanged() {
    timecode.setFrame(std::int64_t(std::floor(positionFrames() + kFrameEpsilon)), fps());
    // The picture is cleared just for a new item. While scrubbing within one item the old frame
    // stays until the next is ready, which avoids a black flash.
    if (editor.sourceMedia != lastMediaId) {
        lastMediaId = editor.sourceMedia;
        image = {};
    }
    requestFrame();
    repaint();
}

void SourceMonitor::mediaListChanged() {
    if (!item())
        image = {};
    repaint();
}

void SourceMonitor::playStateChanged() {
    playButton->icon = editor.sourcePlaying ? theme::Icon::pause : theme::Icon::play;
    playButton->repaint();
}

morvel::Var SourceMonitor::dragDescription() const {
    return morvel::Var::object({{"type", morvel::Var("media")},
                                {"id", morvel::Var(std::int64_t(editor.sourceMedia))},
                                {"fromSource", morvel::Var(true)}});
}

// Called repeatedly during a drag; dragStarted lets one press start at most one drag, until
// videoMouseUp clears it. It is set only once a container is found.
void SourceMonitor::videoMouseDrag(const morvel::MouseEvent& e) {
    if (dragStarted || e.getDistanceFromDragStart() < kDragDistance || editor.sourceMedia == 0)
        return;
    morvel::DragAndDropContainer* container = morvel::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr)
        return;
    dragStarted = true;
    Image preview;
    // Scaled to 160 wide in proportion: 1920 by 1080 becomes 160 by 90. Without a picture the drag
    // starts with an empty preview.
    if (!image.isNull())
        preview = image.rescaled(kDragImageWidth,
                                 std::max(1, image.getHeight() * kDragImageWidth / std::max(image.getWidth(), 1)),
                                 Image::lanczos3);
    container->startDragging(dragDescription(), this, preview);
}

void SourceMonitor::videoMouseUp(const morvel::MouseEvent&) {
    dragStarted = false;
}

void SourceMonitor::paint(morvel::Graphics& g) {
    MonitorBase::paint(g);
    const auto info = item();
    const Rectangle<float> area = videoArea.toFloat();
    if (!info) {
        g.setFont(theme::font(12.0f));
        g.setColour(Colour(0xff8a8a8au));
        g.drawText(tr("Double-click a clip in the Project panel"), area, morvel::Justification::centred);
        return;
    }
    // Drawn before the name, which then lies on top of the waveform.
    if (info->kind == MediaKind::audio)
        paintWaveform(g, *info);
    g.setFont(theme::font(11.0f));
    g.setColour(Colour(0xff8a8a8au));
    g.drawText(info->name.toStdString(), area.reduced(6.0f, 4.0f), morvel::Justification::topLeft, true);
}

void SourceMonitor::paintWaveform(morvel::Graphics& g, const MediaInfo& info) {
    const auto sound = editor.mediaPool.audio(info.id);
    if (sound == nullptr || sound->peakMax.empty())
        return;
    const float x = float(videoArea.x), y = float(videoArea.y), w = float(videoArea.width), h = float(videoArea.height);
    // Leaves 20 free above and below: an area 240 high gives a band of 200, with m as its middle
    // line.
    const float f = std::max(h - 40.0f, 0.0f), top = y + (h - f) / 2.0f, m = top + f / 2.0f;
    const int n = std::max(int(w) - 20, 0);
    const float left = x + (w - float(n)) / 2.0f;
    const std::size_t peaks = std::min(sound->peakMax.size(), sound->peakMin.size());
    // Peaks per pixel column: 6000 peaks over 600 columns make 10 each. Taking the shorter of the
    // two lists keeps both lookups within range.
    const double v = double(peaks) / double(std::max(n, 1));
    g.setColour(theme::audioClip.brighter(0.3f));
    for (int c = 0; c < n; ++c) {
        const auto i0 = std::size_t(std::floor(v * c));
        // Each column reads at least one peak. With 300 peaks over 600 columns v is 0.5, and
        // neighbouring columns share a peak instead of staying empty.
        const auto i1 = std::max(std::size_t(std::floor(v * (c + 1))), i0 + 1);
        // Starting from 0 makes each bar touch the middle line. Peaks of 0.5 and -0.5 in a band of
        // 200 give a bar 100 high from m - 50; silence is drawn 1 high.
        float a = 0.0f, b = 0.0f;
        for (std::size_t i = i0; i < std::min(i1, peaks); ++i) {
            a = std::max(a, sound->peakMax[i]);
            b = std::min(b, sound->peakMin[i]);
        }
        g.fillRect(Rectangle<float>(left + float(c), m - a * f / 2.0f, 1.0f, std::max(f * (a - b) / 2.0f, 1.0f)));
    }
    // The position line uses the decoded sound's own length: 5 seconds into 20 over 600 columns
    // lies 150 from the left. Without a sample rate the length is 0, and the floor below prevents
    // a division by it.
    const double duration = sound->sampleRate > 0.0 ? double(sound->frames()) / sound->sampleRate : 0.0;
    g.setColour(Colour(0xff2d8cebu));
    g.fillRect(
        Rectangle<float>(left + float(editor.sourcePosition / std::max(duration, 0.001)) * float(n), top, 1.5f, f));
}

}  // namespace ardel
