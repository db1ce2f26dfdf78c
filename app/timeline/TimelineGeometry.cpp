// Lanes, rectangles, the rubber band's mapping, zoom and scroll.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/model/values/EffectDefs.h"
#include "app/timeline/TimelinePanel.h"
#include "app/timeline/internal/PixelMath.h"

namespace ardel {

using namespace timeline;

namespace {

// Both setZoom and zoomToFit pass their result through here, so neither has to check its own
// arithmetic.
double clampZoom(double z) {
    if (!(z >= kMinZoom))  // NaN too
        return kMinZoom;
    return std::min(z, kMaxZoom);
}

std::int32_t saturate(std::int64_t v) {
    // Half of the 32-bit range leaves callers room to add a height or an offset to the result
    // without overflow.
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min() / 2,
                                                 std::numeric_limits<std::int32_t>::max() / 2));
}

// Whether the clip before it in its track's list ends exactly at its start.
bool abutsPredecessor(const Track& track, const Clip& clip) {
    // Starting at 1 means the first clip, which has no predecessor, falls through to false. The id
    // test also finds a clip that was passed as a copy.
    for (std::size_t i = 1; i < track.clips.size(); ++i)
        if (&track.clips[i] == &clip || track.clips[i].id == clip.id)
            return track.clips[i - 1].end() == clip.start;
    return false;
}

}  // namespace

int TimelinePanel::lanesTop() const {
    return editor.sequence.captions.empty() ? kRulerBottom : kRulerBottom + kCaptionsHeight;
}

int TimelinePanel::viewportHeight() const {
    return std::max(getHeight() - kZoomBarHeight - lanesTop(), 0);
}

int TimelinePanel::trackHeight(const Track& track) const {
    // A collapsed group outranks the track's own height, which stays stored and applies again once
    // the group opens. A height of zero or less means the default.
    if (track.group != 0)
        if (const TrackGroup* g = editor.sequence.trackGroup(track.group); g != nullptr && g->collapsed)
            return kCollapsedLaneHeight;
    return track.height > 0 ? track.height : kDefaultLaneHeight;
}

std::vector<TimelinePanel::Lane> TimelinePanel::lanes() const {
    const Sequence& s = editor.sequence;
    std::vector<Lane> out;
    out.reserve(s.video.size() + s.audio.size());
    std::int64_t y = lanesTop() - scrollY;
    // Video runs from the highest index down, so video 0 sits just above the divider and audio 0
    // just below it. With the lanes' top at 100, a scroll of 20 and two video tracks 40 high,
    // video 1 is at 80, video 0 at 120 and the divider at 160.
    for (std::size_t i = s.video.size(); i-- > 0;) {
        const int h = trackHeight(s.video[i]);
        out.push_back({{TrackType::video, std::int32_t(i)}, saturate(y), h});
        y += h;
    }
    y += kDividerHeight;
    for (std::size_t i = 0; i < s.audio.size(); ++i) {
        const int h = trackHeight(s.audio[i]);
        out.push_back({{TrackType::audio, std::int32_t(i)}, saturate(y), h});
        y += h;
    }
    return out;
}

std::optional<TimelinePanel::Lane> TimelinePanel::laneAt(int y) const {
    // The lower bound is included and the upper is not, so a shared boundary pixel belongs to the
    // lower lane. The divider and the space past the last lane give no lane.
    for (const Lane& lane : lanes())
        if (lane.y <= y && std::int64_t(y) < std::int64_t(lane.y) + lane.height)
            return lane;
    return std::nullopt;
}

std::optional<TimelinePanel::Lane> TimelinePanel::laneFor(TrackRef track) const {
    if (editor.sequence.track(track) == nullptr)
        return std::nullopt;
    for (const Lane& lane : lanes())
        if (lane.track == track)
            return lane;
    return std::nullopt;
}

std::int64_t TimelinePanel::tracksContentHeight() const {
    // This must add up the same heights and divider as lanes(), or the scroll range would stop
    // short of the last lane or run past it.
    std::int64_t sum = kDividerHeight;
    for (const auto* list : {&editor.sequence.video, &editor.sequence.audio})
        for (const Track& t : *list)
            sum += trackHeight(t);
    return sum;
}

int TimelinePanel::dividerY() const {
    std::int64_t y = lanesTop() - scrollY;
    for (const Track& t : editor.sequence.video)
        y += trackHeight(t);
    return saturate(y);
}

int TimelinePanel::maxScrollY() const {
    return saturate(std::max<std::int64_t>(tracksContentHeight() - viewportHeight(), 0));
}

void TimelinePanel::setScrollY(int value) {
    const int v = std::clamp(value, 0, maxScrollY());
    if (v != scrollY) {
        scrollY = v;
        repaint();
    }
}

morvel::Rectangle<float> TimelinePanel::vScrollTrack() const {
    return {float(getWidth() - kScrollBarWidth), float(lanesTop()), float(kScrollBarWidth), float(viewportHeight())};
}

morvel::Rectangle<float> TimelinePanel::vScrollThumb() const {
    const double viewport = viewportHeight();
    const double content = double(tracksContentHeight());
    // An empty rectangle means everything fits, and zonePress reads it as there being no scroll
    // bar to press.
    if (viewport >= content)
        return {};
    // A viewport of 200 over content of 800 gives a thumb 50 long. At scroll 300 of 600 it sits 75
    // below the top. The minimum of 24 keeps it easy to grab in very tall content.
    const double length = std::max(viewport * viewport / content, 24.0);
    const double y = lanesTop() + (viewport - length) * scrollY / std::max(maxScrollY(), 1);
    return {float(getWidth() - 8), float(y), 6.0f, float(length)};
}

morvel::Point<float> TimelinePanel::positionOf(std::int64_t frame, TrackRef track) const {
    const auto lane = laneFor(track);
    // A y of -1 tells the caller that the track has no lane; x is still valid.
    if (!lane)
        return {pixel(xOf(double(frame))), -1.0f};
    return {pixel(xOf(double(frame))), float(lane->y + 0.6 * lane->height)};
}

morvel::Rectangle<float> TimelinePanel::clipRect(const Clip& clip, TrackRef track) const {
    const auto lane = laneFor(track);
    if (!lane)
        return {};
    const float x = pixel(xOf(double(clip.start)));
    const float x1 = pixel(xOf(double(clip.start) + double(clip.dur)));
    // A clip shorter than a pixel is still given one, so that it does not vanish when zoomed out.
    return {x, float(lane->y + 1), std::max(x1 - x, 1.0f), float(lane->height - 3)};
}

morvel::Rectangle<float> TimelinePanel::transitionRect(const Track& track, const Clip& clip, edit::Edge edge,
                                                       morvel::Rectangle<float> r, bool* centred) const {
    // An end transition lies wholly inside its clip, over the last frames, and is never centred.
    if (edge == edit::Edge::end) {
        const double end = double(clip.start) + double(clip.dur);
        const double a = xOf(end), b = xOf(end - double(clip.tout.dur));
        const double x = std::min(a, b);
        if (centred != nullptr)
            *centred = false;
        return {pixel(x), r.y, pixel(a - x), r.height};
    }
    const double len = double(clip.tin.dur);
    const bool isCentred = abutsPredecessor(track, clip);
    if (centred != nullptr)
        *centred = isCentred;
    // With a clip directly before it, the transition straddles the cut: a start at 100 and a
    // length of 20 cover 90 to 110. After a gap it covers 100 to 120.
    const double first = isCentred ? double(clip.start) - len / 2.0 : double(clip.start);
    const double a = xOf(first), b = xOf(first + len);
    return {pixel(std::min(a, b)), r.y, pixel(std::max(b - a, 0.0)), r.height};
}

TimelinePanel::Rubber TimelinePanel::rubberFor(const Clip& clip) {
    const EffectType wanted = clip.kind == ClipKind::audio ? EffectType::volume : EffectType::opacity;
    Rubber rubber;
    // The loop does not stop at a match, so of several effects of the wanted type the last one
    // gets the rubber band. A negative index means there is none.
    for (std::size_t i = 0; i < clip.effects.size(); ++i)
        if (clip.effects[i].type == wanted)
            rubber.effect = std::int32_t(i);
    if (rubber.effect < 0)
        return rubber;
    const EffectDef& def = effectDef(wanted);
    if (!def.params.empty()) {
        rubber.lo = def.params[0].min;
        rubber.hi = def.params[0].max;
    }
    return rubber;
}

morvel::Rectangle<float> TimelinePanel::rubberArea(morvel::Rectangle<float> r) {
    // A clip 60 high at y 0 gets an area from 19 to 57. In a very low clip the height comes down
    // to 0 and not below.
    const float top = r.y + std::min(r.height * 0.4f, 16.0f) + 3.0f;
    return {r.x, top, r.width, std::max(std::max(r.y + r.height - top, 0.0f) - 3.0f, 0.0f)};
}

float TimelinePanel::rubberY(morvel::Rectangle<float> area, const Rubber& rubber, double value) {
    // The highest value lies at the top: 25 in a range of 0 to 100 is three quarters of the way
    // down. The tiny floor avoids dividing by zero when both limits are equal.
    const double t = std::clamp((value - rubber.lo) / std::max(rubber.hi - rubber.lo, 1e-9), 0.0, 1.0);
    return float(area.y + area.height - t * area.height);
}

void TimelinePanel::setZoom(double newZoom, double anchor) {
    // The anchor's pixel is taken before the zoom changes, and the scroll is then solved so the
    // anchor lands there again. Frame 100 at 200 pixels past the header with a new zoom of 4 gives
    // scroll 50. Near the start the limit at 0 wins and the anchor shifts.
    const float ax = pixel(xOf(anchor));
    zoom = clampZoom(newZoom);
    scrollX = std::max(anchor - (ax - kHeaderWidth) / zoom, 0.0);
    ++cacheEpoch_;
    repaint();
}

void TimelinePanel::zoomToFit() {
    // At least one frame: an empty sequence below 0.1 fps would otherwise divide by zero.
    const std::int64_t tenSeconds = std::max<std::int64_t>(floorFrame(editor.sequence.fps * 10.0), 1);
    const double span = double(std::max(editor.sequence.duration(), tenSeconds));
    // In a panel narrower than 208 the numerator is negative, and clampZoom lifts the result to
    // kMinZoom.
    zoom = clampZoom((std::max(getWidth(), 169) - 208) / span);
    scrollX = 0.0;
    repaint();
}

void TimelinePanel::zoomIn() {
    const double w = std::max(getWidth() - kHeaderWidth, 1);
    // The anchor is the frame in the middle of the visible lanes, so that frame stays put. zoomOut
    // uses the same factor and undoes the step, except at the limits.
    setZoom(zoom * 1.5, scrollX + (w * 0.5) / zoom);
}

void TimelinePanel::zoomOut() {
    const double w = std::max(getWidth() - kHeaderWidth, 1);
    setZoom(zoom / 1.5, scrollX + (w * 0.5) / zoom);
}

void TimelinePanel::ensurePlayheadVisible() {
    const float px = pixel(xOf(double(editor.playhead)));
    if (px < kHeaderWidth || px > std::max(getWidth(), 169) - kFollowMargin) {
        // The playhead lands kFollowMargin pixels past the header, or nearer when the scroll is
        // stopped at 0. A playhead already in view causes no scroll.
        scrollX = std::max(double(editor.playhead) - kFollowMargin / zoom, 0.0);
        repaint();
    }
}

}  // namespace ardel
