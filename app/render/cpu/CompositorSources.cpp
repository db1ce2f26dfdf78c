// Where the CPU compositor's video pictures come from: stills from the media (downscaled once
// per clip), movie frames from readers kept open between frames, and the offline placeholder.
#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/render/cpu/Compositor.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

std::int32_t normalisedColour(std::int32_t colour) {
    return colour == 1 || colour == 2 ? colour : 0;
}

// The video's own colour space in the sequence's terms; -1 for a BT.2020 picture in standard
// range, which no sequence space matches.
std::int32_t colourOf(const morvel::VideoInfo& info) {
    if (info.transfer == 1 || info.transfer == 2)
        return info.transfer;
    return info.bt2020 ? -1 : 0;
}

}  // namespace

// Unknown media gives an empty image, known but offline media the drawn placeholder. The offline
// test comes before the kind, so no still is fetched and no reader opened for it.
morvel::Image Compositor::sourceImage(const Clip& clip, double t, int width, int height, bool highQuality) {
    const std::optional<MediaInfo> info = media_.info(clip.media);
    if (!info)
        return {};
    if (info->offline)
        return mediaOfflineImage(width, height);
    if (info->kind == MediaKind::image)
        return stillPicture(clip, width, height, highQuality);
    return videoPicture(clip, t, width, height);
}

morvel::Image Compositor::stillPicture(const Clip& clip, int width, int height, bool highQuality) {
    const morvel::Image full = media_.image(clip.media);
    if (full.isNull())
        return {};
    const int fullW = full.getWidth(), fullH = full.getHeight();
    // One side that is not smaller than the source is enough to return it whole: 1920x1080 asked
    // of a 4000x1000 still gives 4000x1000.
    if (!(width < fullW && height < fullH))
        return full;  // a still is never scaled up here
    Still& still = stills_[clip.id];
    // The kept picture serves again while the source id is the same and the asked width is within
    // 2 pixels of its own, so 640 and 642 can share one rescale.
    if (!still.picture.isNull() && still.sourceId == full.getUniqueId() &&
        std::abs(still.picture.getWidth() - width) <= 2)
        return still.picture;
    // The smaller ratio keeps the proportions within the request: 4000x3000 into 1920x1080 gives
    // min(0.48, 0.36) = 0.36, so 1440x1080. A very thin source keeps at least 1 pixel a side.
    const double k = std::min(double(width) / fullW, double(height) / fullH);
    const int w = std::max(morvel::clampToInt(std::round(k * fullW)), 1);
    const int h = std::max(morvel::clampToInt(std::round(k * fullH)), 1);
    still.picture = full.rescaled(w, h, highQuality ? morvel::Image::lanczos3 : morvel::Image::triangle);
    still.sourceId = full.getUniqueId();
    return still.picture;
}

morvel::Image Compositor::videoPicture(const Clip& clip, double t, int width, int height) {
    Reader& entry = readerFor(readers_, interpolator_, media_, clip, useProxies.load(), stamp_);
    const morvel::String& path = entry.path;
    if (!entry.reader) {
        log::info("Render: could not open video for clip {} ('{}')", clip.id,
                  morvel::File(path).getFileName().toStringView());
        return {};
    }
    morvel::VideoReader& reader = *entry.reader;
    reader.setOutputOptions(readerOptions(reader.info, false, std::int32_t(colour_)));
    const double rate = reader.info.fps > 0 ? reader.info.fps : 30.0;
    const double duration = reader.info.duration;
    // The last time asked for is half a frame before the end: 10 s at 25 fps gives 9.98 s. A
    // duration of 0 puts it at 0.
    const double clamped = t < 0 ? 0.0 : std::min(t, std::max(duration - 0.5 / rate, 0.0));
    const TimeInterpolation mode = clip.hold >= 0 ? TimeInterpolation::frameSampling : clip.interpolation;
    morvel::Image picture = interpolator_.frameAt(clip.id, reader, width, height, mode, clamped);
    // The second try skips the interpolator and asks the reader itself, one frame earlier than the
    // clamp allows: 9.94 s for 10 s at 25 fps.
    if (picture.isNull() && duration > 0) {
        if (log::limited(fmt::format("frame:{}", clip.media), 5, 500))
            log::info("Render: no frame from '{}' at {:.3f} s (duration {:.3f} s, {}x{} requested)",
                      morvel::File(path).getFileName().toStringView(), clamped, duration, width, height);
        // A frame near the end stands in for a failed decode past the last frame.
        picture = reader.frameAt(std::max(duration - 1.5 / rate, 0.0), width, height);
    }
    return picture;
}

// Readers are kept per clip id, so two clips on one file each hold their own. A failed open leaves
// the reader null, which makes the next call try again. The returned reference holds until
// closeIdleReaders or another erase removes the entry.
Compositor::Reader& readerFor(std::map<std::int32_t, Compositor::Reader>& readers, FrameInterpolator& interpolator,
                              MediaAccess& media, const Clip& clip, bool proxies, std::uint64_t stamp) {
    const morvel::String path = media.videoPath(clip.media, proxies);
    Compositor::Reader& entry = readers[clip.id];
    if (!entry.reader || entry.media != clip.media || entry.path != path) {
        // Neighbour frames kept for the old file must not stand in for the new one.
        interpolator.erase(clip.id);
        entry.reader = media.openVideo(clip.media, proxies);
        entry.media = clip.media;
        entry.path = path;
    }
    entry.lastUse = stamp;
    return entry;
}

void closeIdleReaders(std::map<std::int32_t, Compositor::Reader>& readers, FrameInterpolator& interpolator,
                      std::uint64_t stamp, std::uint64_t idle) {
    for (auto it = readers.begin(); it != readers.end();) {
        // The difference is unsigned, so stamp must not lie behind an entry's lastUse. With stamp
        // 50 and idle 10, a last use at 40 stays and one at 39 is closed.
        if (stamp - it->second.lastUse > idle) {
            interpolator.erase(it->first);
            it = readers.erase(it);
        } else {
            ++it;
        }
    }
}

morvel::Image mediaOfflineImage(int width, int height) {
    morvel::Image image(morvel::Image::ARGB, std::max(width, 16), std::max(height, 9), false);
    image.clear(image.getBounds(), morvel::Colour(0xFFB01E1Eu));
    morvel::Graphics g(image);
    g.setColour(morvel::Colour(0xFFFFFFFFu));
    g.setFont(morvel::Font(float(std::max(image.getHeight() / 10, 10)), morvel::Font::bold));
    g.drawText(tr("Media Offline"), image.getBounds().toFloat(), morvel::Justification::centred, true);
    return image;
}

morvel::VideoOutputOptions readerOptions(const morvel::VideoInfo& info, bool halfFloat, std::int32_t colour) {
    morvel::VideoOutputOptions options;
    options.halfFloat = halfFloat;
    const std::int32_t target = normalisedColour(colour);
    // The -1 from colourOf equals no target, so a standard-range BT.2020 picture is given one
    // whatever the sequence's colour.
    if (target != colourOf(info))
        options.targetColour = target;
    return options;
}

}  // namespace ardel
