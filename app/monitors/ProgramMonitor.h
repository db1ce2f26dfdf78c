#pragma once
// The program monitor: the active sequence at the playhead. Each request picks a producer (the
// two-up picture of the trim or comparison view, a cached frame, the frame rendered straight
// into a GPU texture, or an image render), hands it to the monitor's frame worker and returns
// at once: the message thread never waits for a render. Textures reach the screen through the
// GPU view's presenter, images through the base's painting; both feed an open full-screen output.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/analysis/MaskShapes.h"
#include "app/monitors/MonitorBase.h"
#include "app/render/AnyCompositor.h"
#include "app/render/worker/FrameWorker.h"
#include "framework/metal/MetalView.h"

namespace ardel {

class FullscreenOutput;
class LetterboxPresenter;

class ProgramMonitor : public MonitorBase {
public:
    // The GPU view's renderer: the latest texture at the picture's place, and the overlay.
    class Presenter final : public morvel::metal::MetalView::Renderer {
    public:
        void renderMetal(const morvel::metal::MetalView::Frame& frame) override;
        // Any thread: the texture goes to the screen at the view's next frame.
        void setTexture(std::shared_ptr<morvel::metal::Texture> texture);
        void setOverlay(morvel::Image overlay);
        void setImageArea(morvel::Rectangle<float> area);
        std::shared_ptr<morvel::metal::Texture> texture() const;

        std::atomic<bool> statsEnabled{false};
        std::shared_ptr<morvel::metal::MetalView::RepaintHandle> view;  // set once, before any frame

    private:
        mutable std::mutex mutex_;
        std::shared_ptr<morvel::metal::Texture> texture_;
        morvel::Image overlay_;
        morvel::Rectangle<float> imageArea_;
        int newFrames_ = 0, draws_ = 0;
        std::chrono::steady_clock::time_point lastLog_ = std::chrono::steady_clock::now();
        std::int64_t generation_ = 0, lastDrawnGeneration_ = 0;
    };

    // Render timings of the direct and image producers, shared with their jobs.
    struct RenderStats {
        std::atomic<std::int32_t> renders{0};
        std::atomic<std::int32_t> blank{0};
        std::atomic<std::int64_t> totalMicros{0};
        std::atomic<std::int64_t> maxMicros{0};
        std::atomic<bool> collectReaders{false};
        std::mutex mutex;
        std::string readersText;

        void count(std::int64_t micros, bool empty);
        void collect(AnyCompositor& compositor);
    };

    // The eight handles of the selected clip's transform box on the screen (corners, then edge
    // middles: top, bottom, left, right) and its pivot; valid only while the box is shown.
    struct SelectionHandles {
        morvel::Point<float> points[8];
        morvel::Point<float> pivot;
        bool valid = false;
    };

    // A transform drag on the picture, from the press.
    struct TransformDrag {
        std::int32_t clipId = 0;
        int mode = 0;  // 0 none, 1 move, 2 scale, 3 rotate
        double positionX = 0, positionY = 0;
        morvel::Point<float> pivot, offset, axis;
        double scale = 100, rotation = 0;
        bool edge = false;
        bool drawingShape = false;
        morvel::Point<float> shapeStart, shapeCurrent;  // sequence pixels
        bool square = false, fromCentre = false;
    };

    // A mask drag on the picture, from the press.
    struct MaskDrag {
        int mode = 0;  // 0 none, 1 point, 2 in tangent, 3 out tangent, 4 mask, 5 size, 6 pen tangents
        std::int32_t clipId = 0;
        int maskIndex = -1, pointIndex = -1;
        float sx = 0, sy = 0;
        MaskState start;
        MaskPath startPath;
        morvel::Point<float> press;
        morvel::AffineTransform maskToScreen;
    };

    explicit ProgramMonitor(Editor& editor);
    ~ProgramMonitor() override;

    // ---- navigation (the base's questions) ----
    double aspect() override;
    double durationFrames() override;
    double positionFrames() override;
    void scrubTo(double frame) override;
    double inFrames() override;
    double outFrames() override;
    double fps() override;

    // ---- the frame path ----
    void requestFrame() override;
    void updateOverlay(bool force);
    // What the overlay image shows, as text: the image is painted again only when it changes.
    std::string overlayKeyText();
    bool presentingDirect() const;
    bool multicamActive() const;
    // The tile of angle `index` of `count` in the multicam grid over `area` (the left half).
    static morvel::Rectangle<float> angleTile(morvel::Rectangle<float> area, int count, int index);
    // A point in sequence pixels as shown on the monitor.
    morvel::Point<float> pointForSequence(morvel::Point<float> p);
    void resized() override;
    // The render size of a single frame for the current layout and output.
    std::pair<int, int> renderSize();

    // ---- overlays and gestures on the picture ----
    SelectionHandles selectionHandles();
    morvel::Rectangle<double> drawnShapeBox() const;
    // Clip-local coordinates to the screen at the playhead.
    morvel::AffineTransform clipToScreen(const Clip& clip);
    void paintOverlay(morvel::Graphics& g) override;
    void paintOverlayInfo(morvel::Graphics& g) override;
    void videoMouseDown(const morvel::MouseEvent& e) override;
    void videoMouseDrag(const morvel::MouseEvent& e) override;
    void videoMouseUp(const morvel::MouseEvent& e) override;

    // ---- masks on the picture ----
    bool maskTarget(const Clip*& clip, int& maskIndex);
    void paintMasks(morvel::Graphics& g);
    bool maskMouseDown(const morvel::MouseEvent& e);
    bool maskMouseDrag(const morvel::MouseEvent& e);
    bool maskMouseUp(const morvel::MouseEvent& e);
    std::string maskOverlayKey();
    morvel::Point<float> maskPointOnScreen(std::int32_t clipId, int maskIndex, morvel::Point<float> p);

    // The frame at the playhead at the sequence's size into a PNG file the user chooses.
    void exportFrame();

    // ---- controls and statistics ----
    void setSafeMargins(bool on);
    void logPlaybackStats(bool stop);
    bool isProgramPlayback() const;
    // Frames the playhead passed during the current or last playback that never reached the
    // screen; the frame still on its way is not one of them.
    int droppedFrames() const;

    // ---- full screen ----
    void openFullscreen(int displayIndex, bool offScreen);
    void closeFullscreen();

    // ---- Editor callbacks ----
    void sequenceChanged() override;
    void selectionChanged() override;
    void toolChanged() override;
    void playheadMoved() override;
    void mediaListChanged() override;
    void playStateChanged() override;
    void renderEngineChanged() override;
    void trimViewChanged() override;

    std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>();
    morvel::metal::MetalView view;
    std::shared_ptr<AnyCompositor> compositor;
    std::shared_ptr<AnyCompositor> multicamCompositor;  // made on first use, always on the CPU
    std::shared_ptr<RenderStats> stats = std::make_shared<RenderStats>();
    std::unique_ptr<FullscreenOutput> fullscreen;
    std::shared_ptr<int> fullscreenToken;  // lives as long as the open output
    std::string overlayKey;
    int overlayRenders = 0;  // overlay images built
    TransformDrag drag;
    MaskDrag maskDrag;
    int selectedMaskPoint = -1;
    // The last maskKey of each Mask effect of the target, reused while the effect and the frame
    // are the same: formatting a long path's every number on each listener call is costly.
    struct MaskKeyMemo {
        Effect effect;
        std::int64_t frame = 0;
        std::string key;
    };
    std::vector<MaskKeyMemo> maskKeyMemo;
    // The stroke of each mask outline last painted: a long path's stroke costs more to build
    // than to fill, and it stays valid while the outline, the width and the scale it was built
    // for do (moving the clip changes none of them).
    struct MaskStrokeMemo {
        morvel::Path outline;
        float thickness = 0, scale = 0;
        morvel::Path stroke;
    };
    std::vector<MaskStrokeMemo> maskStrokeMemo;
    bool multicamView = false;
    bool safeMargins = false;
    int cacheHits = 0;
    int shownFrames = 0;
    std::int64_t lastFrame = -1;
    std::int64_t awaitedFrame = -1;  // asked for during playback, not yet delivered

    IconButton* playButton = nullptr;
    IconButton* loopButton = nullptr;
    IconButton* safeMarginsButton = nullptr;
    IconButton* proxiesButton = nullptr;
    IconButton* multicamButton = nullptr;
    int expectedFrames = 0;
    std::int64_t lastPlayhead = -1;
    double lastLogTime = 0.0;
    int expectedAtLog = 0, shownAtLog = 0;
    std::uint64_t audioCallbacksAtLog = 0;

private:
    bool compositorIsGpu() const { return compositor != nullptr && compositor->gpu() != nullptr; }
    void applyViewRule();
    void handOverProxies();
    void deliverImage(std::int64_t frame, morvel::Image image);
    void countShown(std::int64_t frame);
    // What a single frame's job takes along: the frame, its size and the shared copies it
    // renders from, taken when it is asked for.
    struct FrameJob {
        std::int64_t frame = 0;
        int width = 0, height = 0;
        std::shared_ptr<const Sequence> sequence;
        std::shared_ptr<AnyCompositor> renderer;
        std::shared_ptr<const SequenceMap> library;
        std::shared_ptr<LetterboxPresenter> outputPresenter;  // the full-screen output's, when open
    };
    // The steps of requestFrame, in its order; each submit* says whether it took the request.
    bool submitView(const morvel::Rectangle<float>& r);  // the multicam grid or the two-up picture
    void noteAwaitedFrame();
    FrameJob frameJob();
    bool submitCachedFrame(const FrameJob& job);
    void submitDirectRender(const FrameJob& job);
    void submitImageRender(const FrameJob& job);
    void submitTwoUp(std::int64_t a, std::int64_t b, const morvel::Rectangle<float>& r);
    void submitMulticam(const Clip& clip, const morvel::Rectangle<float>& r);
    // The k of sequence pixels to screen pixels, and the screen point in sequence pixels.
    float displayScale();
    morvel::Point<float> toSequence(morvel::Point<float> screen);
    bool transformBoxShown(const Clip*& clip);
    // The topmost enabled clip of an unmuted video track under a screen point at the playhead.
    const Clip* clipUnder(morvel::Point<float> screen);
    void refreshOverlay();
    bool penMouseDown(const morvel::MouseEvent& e, const Clip& clip, int maskIndex);
    bool selectionMaskDown(const morvel::MouseEvent& e, const Clip& clip, int maskIndex);

public:
    // Declared last: its thread ends first, before the presenter and the view go.
    FrameWorker worker;
};

}  // namespace ardel
