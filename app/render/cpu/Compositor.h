#pragma once
// The CPU compositor: one frame of a sequence rendered into an image with the software
// renderer. It plans the layers, places each with the shared geometry, takes pictures from
// video readers, stills, titles and shapes, colour mattes, nested sequences and the canvas
// itself (adjustment layers), runs each clip's effect pass, and composites with blend modes,
// track and iris mattes, dips and wipes. Between frames it keeps the readers it opened,
// downscaled stills, the titles and shapes still on screen, and child compositors for nests
// and mattes.
//
// A compositor is used by one thread at a time; only `useProxies` may be stored from another.
// The sequence and library it is given are immutable copies that others may read meanwhile.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "app/analysis/FrameInterpolator.h"
#include "app/model/values/Sequence.h"
#include "app/render/MediaAccess.h"
#include "app/render/cpu/LayerGeometry.h"
#include "app/render/cpu/LayerPlan.h"
#include "framework/core/String.h"
#include "framework/graphics/image/Image.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/system/File.h"
#include "framework/video/VideoReader.h"

namespace ardel {

class Compositor {
public:
    // Three one-byte render flags; as one integer they are bytes 0, 1 and 2 (kPreview or
    // kHighQuality), and higher bits are ignored.
    struct Options {
        static constexpr std::int32_t kPreview = 0x000100;      // 256: reserved set, opaque
        static constexpr std::int32_t kHighQuality = 0x000101;  // 257: high quality, reserved set, opaque

        std::uint8_t highQuality = 0;  // finer resampling (exports, still and cache renders)
        std::uint8_t reserved = 1;     // carried into nested renders, read by nobody
        std::uint8_t transparent = 0;  // the frame starts transparent instead of opaque black

        constexpr Options() = default;
        constexpr Options(std::int32_t bits)  // NOLINT: callers pass the flags as one integer
            : highQuality(std::uint8_t(bits & 0xFF)),
              reserved(std::uint8_t((bits >> 8) & 0xFF)),
              transparent(std::uint8_t((bits >> 16) & 0xFF)) {}
    };

    // The decoding state of one clip.
    struct Reader {
        std::unique_ptr<morvel::VideoReader> reader;  // empty when opening failed
        std::int32_t media = 0;
        morvel::String path;        // the file the reader was opened on
        std::uint64_t lastUse = 0;  // the frame stamp of its last use
    };

    using ClipFrame = ardel::ClipFrame;

    // Readers unused for this many composed frames are closed; beyond these counts the
    // downscaled stills and the nests' child compositors are all dropped.
    static constexpr std::uint64_t kReaderIdleFrames = 90;
    static constexpr std::size_t kMaxStills = 64;
    static constexpr std::size_t kMaxNested = 16;
    // Nesting deeper than this draws nothing; matted layers this deep draw unmatted.
    static constexpr std::int32_t kMaxNestDepth = 9;
    static constexpr std::int32_t kMaxMatteDepth = 4;

    // The media must outlive the compositor.
    explicit Compositor(MediaAccess& media);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Decode from the media's proxy files; the owner may store it from any thread.
    std::atomic<bool> useProxies{false};
    // The project's sequences by id, for nest clips; without it nest clips draw nothing.
    std::shared_ptr<const SequenceMap> library;

    // renderTimed, with its time and count added to the statistics.
    morvel::Image render(const Sequence& sequence, std::int64_t frame, int width, int height, Options options);
    // The frame as a premultiplied ARGB image of max(width, 1) × max(height, 1); an output of
    // another aspect gets the picture letterboxed between opaque black bars.
    morvel::Image renderTimed(const Sequence& sequence, std::int64_t frame, int width, int height, Options options);
    // The clip's source picture at source time t (seconds) fitted into the decode size; the
    // "Media Offline" picture for offline media; null when there is none.
    morvel::Image sourceImage(const Clip& clip, double t, int width, int height, bool highQuality);
    // The readers' statistics, then this compositor's since the last call (whose counters it
    // resets when it has rendered).
    morvel::String takeReaderStats();

    // The program monitor's handles: the clip's rectangle at a timeline frame, in sequence
    // pixels, and the map from its local coordinates (about its centre, before Motion).
    static ClipFrame clipFrame(const Sequence& sequence, const Clip& clip, MediaAccess& media, std::int64_t frame);
    static morvel::Rectangle<float> clipBounds(const Sequence& sequence, const Clip& clip, MediaAccess& media,
                                               std::int64_t frame);
    static morvel::AffineTransform clipLocalToSequence(const Sequence& sequence, const Clip& clip, std::int64_t frame);

private:
    struct Still {
        morvel::Image picture;
        std::uint64_t sourceId = 0;  // the full picture it was made from
    };
    // A title or shape layer as last drawn: equal keys at one size and scale draw alike.
    struct Graphic {
        morvel::String key;
        int width = 0, height = 0;
        double scale = 0;
        morvel::Image picture;
        std::uint64_t lastUse = 0;
    };

    Compositor(MediaAccess& media, std::int32_t depth);

    // Steps after the letterbox: the frame composed at exactly width × height.
    morvel::Image compose(const Sequence& sequence, std::int64_t frame, int width, int height, Options options);
    void drawClip(morvel::Graphics& g, const Sequence& sequence, const LayerPlan& plan, double t, int width, int height,
                  const Options& options);
    // The layer's picture (and its fitted size) by clip kind; null when nothing is drawn.
    morvel::Image pictureOf(const Sequence& sequence, const Clip& clip, const MotionValues& motion, double t, int width,
                            int height, const Options& options, double& fw, double& fh);
    morvel::Image nestPicture(const Sequence& sequence, const Clip& clip, const MotionValues& motion, double t,
                              int width, const Options& options, double& fw, double& fh);
    morvel::Image stillPicture(const Clip& clip, int width, int height, bool highQuality);
    // Shared with the cache: copied before anything draws on it.
    morvel::Image graphicPicture(const Clip& clip, int width, int height, double scale, std::int64_t frame);
    morvel::Image videoPicture(const Clip& clip, double t, int width, int height);
    void upkeep();

    double renderMs_ = 0;
    double sourceMs_ = 0;
    std::int32_t renders_ = 0;
    morvel::Image* canvas_ = nullptr;  // the image being composed, inside compose only
    Sequence::Colour colour_ = Sequence::Colour::sdr;
    MediaAccess& media_;
    std::map<std::int32_t, Reader> readers_;
    FrameInterpolator interpolator_;
    std::map<std::int32_t, Still> stills_;
    std::map<std::int32_t, Graphic> graphics_;  // of the clips drawn in the last frame
    std::map<std::int32_t, std::unique_ptr<Compositor>> nested_;
    std::map<std::int32_t, std::unique_ptr<Compositor>> mattes_;
    std::int32_t depth_ = 0;
    std::uint64_t stamp_ = 0;
};

// The placeholder of offline media: dark red, at least 16 × 9, "Media Offline" centred.
morvel::Image mediaOfflineImage(int width, int height);

// A reader's output for a sequence colour space (0, 1, 2; anything else is 0): 8-bit or
// half-float, converted only when the video's own colour differs.
morvel::VideoOutputOptions readerOptions(const morvel::VideoInfo& info, bool halfFloat, std::int32_t colour);

// Scales the layer's pixels by the matte's alpha (or luma), reversed when asked; nothing
// happens unless both images have one size.
void applyTrackMatte(morvel::Image& layer, const morvel::Image& matte, bool luma, bool reverse);

// The clip's reader, opened afresh when the clip's media or file (proxy or not) changed, which
// the interpolator's neighbour frames of the clip must not outlive; stamped as used at `stamp`.
// Its reader is null when opening failed.
Compositor::Reader& readerFor(std::map<std::int32_t, Compositor::Reader>& readers, FrameInterpolator& interpolator,
                              MediaAccess& media, const Clip& clip, bool proxies, std::uint64_t stamp);
// Closes the readers not used for more than `idle` stamps before `stamp`.
void closeIdleReaders(std::map<std::int32_t, Compositor::Reader>& readers, FrameInterpolator& interpolator,
                      std::uint64_t stamp, std::uint64_t idle);

// "name.mp4: stats; other.mov: stats" over the readers in clip id order, each reader's
// statistics taken (and so restarted); readers with nothing to say are left out.
template <typename ReaderMap>
morvel::String readerStatsOf(const ReaderMap& readers) {
    std::string text;
    for (const auto& [id, entry] : readers) {
        if (!entry.reader)
            continue;
        const morvel::String stats = entry.reader->takeStats();
        if (stats.isEmpty())
            continue;
        if (!text.empty())
            text += "; ";
        text += fmt::format("{}: {}", morvel::File(entry.path).getFileName().toStringView(), stats.toStringView());
    }
    return morvel::String(text);
}

}  // namespace ardel
