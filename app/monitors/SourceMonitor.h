#pragma once
// The source monitor: the one media item the Editor has opened as its source, as a video frame
// at the source position, a still, or a sound's waveform, with its marks on the ruler. Its
// buttons mark, move and play the source and send the marked range to the timeline; the picture
// can be dragged onto the timeline. Frames are decoded on the frame worker by one reader kept
// open between frames; with a GPU compositor they are rendered straight into a texture.
#include <memory>
#include <mutex>
#include <optional>

#include "app/monitors/LetterboxPresenter.h"
#include "app/monitors/MonitorBase.h"
#include "app/render/AnyCompositor.h"
#include "app/render/worker/FrameWorker.h"
#include "framework/metal/MetalView.h"
#include "framework/video/VideoReader.h"

namespace ardel {

class SourceMonitor : public MonitorBase {
public:
    // The open decoder, shared with decoding jobs; used only under its mutex.
    struct ReaderHolder {
        std::mutex mutex;
        morvel::String path;
        std::unique_ptr<morvel::VideoReader> reader;
        int opens = 0;  // decoders opened so far
    };

    explicit SourceMonitor(Editor& editor);
    ~SourceMonitor() override;

    double aspect() override;
    double durationFrames() override;
    double positionFrames() override;
    void scrubTo(double frame) override;
    double inFrames() override;
    double outFrames() override;
    double fps() override;
    void requestFrame() override;
    void videoMouseDrag(const morvel::MouseEvent& e) override;
    void videoMouseUp(const morvel::MouseEvent& e) override;

    void resized() override;
    void paint(morvel::Graphics& g) override;

    void sourceChanged() override;
    void mediaListChanged() override;
    void playStateChanged() override;
    void renderEngineChanged() override;

    // The drag's description: {"type": "media", "id": N, "fromSource": true}.
    morvel::Var dragDescription() const;
    // The render size for the picture's rectangle and quality.
    std::pair<int, int> renderSize();

    std::shared_ptr<LetterboxPresenter> presenter = std::make_shared<LetterboxPresenter>();
    morvel::metal::MetalView view;
    std::shared_ptr<AnyCompositor> compositor;
    std::shared_ptr<ReaderHolder> reader = std::make_shared<ReaderHolder>();
    std::int32_t lastMediaId = -1;
    bool dragStarted = false;
    IconButton* playButton = nullptr;

private:
    std::optional<MediaInfo> item();
    void paintWaveform(morvel::Graphics& g, const MediaInfo& info);

public:
    // Declared last: its thread ends first.
    FrameWorker worker;
};

}  // namespace ardel
