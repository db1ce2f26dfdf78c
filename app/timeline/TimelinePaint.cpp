// The panel's layers: top bar, ruler, render bar, lanes with their overlays, track headers,
// captions lane, zoom bar, vertical scroll bar, playhead, snap line and marquee.
#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/model/edit/TrackEdits.h"
#include "app/model/values/Timecode.h"
#include "app/render/worker/FrameFingerprint.h"
#include "app/timeline/TimelinePanel.h"
#include "app/timeline/internal/ColumnMarks.h"
#include "app/timeline/internal/PixelMath.h"
#include "app/ui/Theme.h"
#include "framework/graphics/paths/Path.h"

namespace ardel {

using namespace timeline;
using morvel::Colour;
using morvel::Justification;
using RectF = morvel::Rectangle<float>;

namespace {

void fill(morvel::Graphics& g, std::uint32_t argb, RectF r) {
    g.setColour(Colour(argb));
    g.fillRect(r);
}

// The width right of the header column, held to at least 1. paintZoomBar divides by a total built
// from it, so a panel narrower than the header still gives a positive divisor.
float timeAreaWidth(const morvel::Component& c) {
    return float(std::max(c.getWidth() - kHeaderWidth, 1));
}

// The first index whose clip may reach frame `from`: clips are sorted by start and do not
// overlap, so the search on starts is exact but for a clip that began earlier.
std::size_t firstVisibleClip(const Track& track, double from) {
    // The search yields the first clip that starts at or after the frame, and the walk back then
    // picks up earlier clips still running there. With clips 0 to 50, 50 to 120 and 130 to 200 and
    // a frame of 100, it lands on index 2, steps back to 1 because 120 reaches 100, and stops
    // since 50 does not.
    const auto it = std::lower_bound(track.clips.begin(), track.clips.end(), from,
                                     [](const Clip& c, double f) { return double(c.start) < f; });
    std::size_t i = std::size_t(it - track.clips.begin());
    while (i > 0 && double(track.clips[i - 1].end()) >= from)
        --i;
    return i;
}

}  // namespace

// Layers are painted back to front, so a call moved up or down changes what covers what. The
// playhead, snap line and marquee come last and lie over every band.
void TimelinePanel::paint(morvel::Graphics& g) {
    const float width = float(getWidth()), height = float(getHeight());
    mediaLooks_.clear();
    g.fillAll(Colour(0xff1e1e1e));
    paintTopBar(g);
    g.saveState();
    // Lanes scroll vertically, so a track can lie partly above or below the viewport. This region
    // cuts both its clips and its header, and restoreState must lift it before the ruler and the
    // bars are painted outside it.
    g.reduceClipRegion(morvel::Rectangle<int>(0, lanesTop(), getWidth(), viewportHeight()));
    paintLanes(g);
    paintHeaders(g);
    g.restoreState();
    paintRuler(g);
    paintRenderBar(g);
    paintCaptions(g);
    paintZoomBar(g);
    paintVScroll(g);

    const float px = pixel(xOf(double(editor.playhead)));
    // Stored before the range test, so the remembered column follows the playhead even when it is
    // scrolled out of sight and nothing is drawn.
    paintedPlayheadX_ = nearestPixel(px);
    if (px >= 167.0f && px <= width) {
        g.setColour(theme::playhead);
        // The line runs from y 38 down to 14 pixels above the bottom, where paintZoomBar begins.
        // In a panel 400 high it is 348 tall and ends at 386.
        g.fillRect(RectF(float(nearestPixel(px)), 38.0f, 1.0f, height - 52.0f));
        morvel::Path head;
        // A five-sided head, 13 pixels wide, whose tip at px + 0.5 meets the middle of the
        // one-pixel line when px is whole.
        head.startNewSubPath(px - 6, 36);
        head.lineTo(px + 7, 36);
        head.lineTo(px + 7, 46);
        head.lineTo(px + 0.5f, 52);
        head.lineTo(px - 6, 46);
        head.closeSubPath();
        g.fillPath(head);
    }
    if (snapIndicatorShown) {
        g.setColour(Colour(0xfff5f5f5).withAlpha(0.8f));
        const float sx = pixel(xOf(double(snapIndicatorFrame)));
        g.drawLine(sx, 34.0f, sx, height - kZoomBarHeight, 1.0f);
    }
    // The rectangle stays in the member after a drag, so the drag mode decides whether it is
    // shown. navigationDrag keeps it in panel coordinates, and it needs no conversion here.
    if (dragMode == timeline::marquee) {
        fill(g, 0x30ffffff, marquee);
        g.setColour(Colour(0xa0ffffff));
        g.drawRect(marquee, 1.0f);
    }
}

void TimelinePanel::paintTopBar(morvel::Graphics& g) {
    const Sequence& s = editor.sequence;
    fill(g, 0xff1e1e1e, RectF(0, 0, float(getWidth()), float(kTopBarHeight)));
    g.setFont(theme::font(11.0f));
    g.setColour(theme::textDim);
    const morvel::String status = editor.backgroundStatus();
    // A background status takes the place of the sequence summary: it is drawn from the left
    // beside the sequence box, and the early return keeps the two texts from overlapping.
    if (!status.isEmpty()) {
        g.setColour(Colour(0xffffc83c));
        const float left = float(sequenceBox.getRight() + 40);
        g.drawText(status.toStringView(), RectF(left, 0, std::max(float(getWidth() - 8) - left, 0.0f), 34),
                   Justification::centredLeft, true);
        return;
    }
    // The rate keeps three significant digits, so 59.94 reads as 59.9.
    const morvel::String summary = trf("{}  {}x{}  {:.3g} fps  duration {}", s.name.toStdString(), s.width, s.height,
                                       s.fps, ardel::timecode(s.duration(), s.fps).toStdString());
    g.drawText(summary.toStringView(), summaryArea().toFloat(), Justification::centredRight, true);
}

morvel::Rectangle<int> TimelinePanel::summaryArea() const {
    // Right of the top bar's controls, never under them.
    const int left = std::max(getWidth() - 420, sequenceBox.getRight() + 40), right = getWidth() - 10;
    // In a panel 1000 wide with the box ending at 500, the area runs from 580 to 990. At 600 wide
    // with the box ending at 560, left would be 600 and right 590, so the width becomes 0 instead
    // of negative.
    return {left, 0, std::max(right - left, 0), kTopBarHeight};
}

void TimelinePanel::paintRuler(morvel::Graphics& g) {
    const Sequence& s = editor.sequence;
    const float W = timeAreaWidth(*this);
    fill(g, 0xff1a1a1a, RectF(168, 34, W, 24));
    fill(g, 0xff1e1e1e, RectF(0, 34, 168, 24));
    fill(g, 0xff1d1f23, RectF(168, 49, W, 9));
    // Either end may be set alone: a missing In counts as frame 0 and a missing Out as the end of
    // the sequence. The press handling in the ruler is stricter and takes a range only when both
    // are set and Out lies after In.
    if (s.in >= 0 || s.out >= 0) {
        const float a = pixel(xOf(double(std::max<std::int64_t>(s.in, 0))));
        const float b = pixel(xOf(double(s.out >= 0 ? s.out : s.duration())));
        // The band is cut at the header's edge, but the bright end marks are not moved there: an
        // end scrolled under the header gets no mark, so a mark always shows a true In or Out.
        const float left = std::max(a, 168.0f);
        fill(g, 0xff4a90e2, RectF(left, 50, std::max(b - left, 0.0f), 7));
        if (s.in >= 0 && a >= 168)
            fill(g, 0xffd8e8ff, RectF(a, 49, 2, 9));
        if (s.out >= 0 && b >= 168)
            fill(g, 0xffd8e8ff, RectF(b - 2, 49, 2, 9));
    }
    // Ticks count whole frames, so the rate is rounded, and the floor of 1 keeps the steps above
    // zero. The first candidate at least 80 pixels wide wins. At 29.97 fps and zoom 2, F is 30: a
    // step of 30 gives 60 pixels, too few, and 60 gives 120, so ticks fall 60 frames apart. If
    // none is wide enough, the step stays at 3600 * F.
    const double F = std::max(std::round(s.fps), 1.0);
    double step = 3600 * F;
    for (const double candidate :
         {1.0, 2.0, 5.0, 10.0, F, 2 * F, 5 * F, 10 * F, 30 * F, 60 * F, 300 * F, 600 * F, 1800 * F})
        if (candidate * zoom >= 80.0) {
            step = candidate;
            break;
        }
    g.setFont(theme::font(10.0f));
    g.saveState();
    g.reduceClipRegion(morvel::Rectangle<int>(168, 34, nearestPixel(W), 24));
    // Counted from the first tick: far along the timeline t + step can round back to t.
    const double first = step * std::floor(scrollX / step);
    // A bound on the loop beside the test on x. The divisor is at least 1, so even a step narrower
    // than a pixel gives no more than about one tick per pixel. At W 1000 and 120 pixels a step
    // this is 8 + 2 = 10.
    const int ticks = int(W / std::max(step * zoom, 1.0)) + 2;
    for (int i = 0; i <= ticks && xOf(first + i * step) < 168 + W; ++i) {
        const double t = first + i * step;
        const int tx = nearestPixel(xOf(t));
        fill(g, 0xff6a6a6a, RectF(float(tx), 44, 1, 14));
        g.setColour(theme::textDim);
        g.drawText(ardel::timecode(std::int64_t(t), s.fps).toStringView(), RectF(float(tx + 3), 35, 90, 12),
                   Justification::centredLeft, false);
        for (const double q : {0.25, 0.5, 0.75})
            fill(g, 0xff444444, RectF(float(nearestPixel(xOf(t + step * q))), 52, 1, 6));
    }
    for (const Marker& m : s.markers) {
        const float mx = pixel(xOf(double(m.frame)));
        if (m.duration > 0) {
            g.setColour(Colour(m.colour).withAlpha(0.45f));
            g.fillRect(RectF(mx, 46, pixel(xOf(double(m.frame) + double(m.duration))) - mx, 8));
        }
        // The icon is 12 pixels wide and centred on the marker, so it is still drawn while half of
        // it shows at either edge. The duration strip has no such test and relies on the clip
        // region.
        if (mx + 6 >= 168 && mx - 6 <= float(getWidth()))
            theme::drawIcon(g, theme::Icon::marker, RectF(mx - 6, 44, 12, 12), Colour(m.colour));
    }
    fill(g, 0xff2a2a2a, RectF(0, 57, float(getWidth()), 1));
    g.restoreState();
}

// Gives the coloured spans of the render bar, rebuilt only when the key differs from the last one.
// Looking up every visible column costs too much to repeat on each playhead repaint. The reference
// is to a member that the next rebuild overwrites.
const std::vector<TimelinePanel::RenderBarSpan>& TimelinePanel::renderBarSpans() {
    // Holds what the spans depend on. Anything new that can change a span's place or colour must
    // join the key, or the bar goes on showing old results.
    const RenderBarKey key{editor.changeCounter, scrollX, zoom, getWidth(), cacheEpoch_};
    if (key == renderBarKey_)
        return renderBar_;
    // A drag changes the sequence at every pointer move: the bar keeps what it showed at the
    // drag's start (its spans are frames, so they still line up) and is made again after it.
    if (editor.gestureActive && renderBarKey_.width >= 0)
        return renderBar_;
    // Stored before the duration check, so the empty result of an empty sequence is remembered as
    // well.
    renderBarKey_ = key;
    renderBar_.clear();
    const std::int64_t duration = editor.sequence.duration();
    if (duration < 1)
        return renderBar_;
    const std::shared_ptr<RenderCache> cache = editor.previewCache();
    // One sample per pixel column when zoomed out, one per frame when zoomed in. At zoom 0.25 the
    // step is 4 frames. At zoom 4 the quotient 0.25 floors to 0 and is raised to 1, without which
    // the loop would never advance.
    const std::int64_t step = std::max<std::int64_t>(floorFrame(1.0 / zoom), 1);
    const std::int64_t last = std::min(ceilFrame(scrollX + (getWidth() - kHeaderWidth) / zoom) + 1, duration);
    for (std::int64_t frame = std::max<std::int64_t>(floorFrame(scrollX), 0); frame < last; frame += step) {
        // A key of 0 leaves the frame without a span, before the cache or the heavy test is asked.
        const std::uint64_t k = editor.frameKey(frame);
        if (k == 0)
            continue;
        // A cached frame is green even if it is heavy; red is left for heavy frames not in the
        // cache. A frame that is neither gets no span, and with no cache at all only the heavy
        // test counts.
        if (cache && cache->has(k))
            renderBar_.push_back({frame, step, 0xff3fbf5f});
        else if (editor.frameHeavy(frame))
            renderBar_.push_back({frame, step, 0xffd23a3a});
    }
    return renderBar_;
}

void TimelinePanel::paintRenderBar(morvel::Graphics& g) {
    for (const RenderBarSpan& span : renderBarSpans()) {
        // The first span can begin left of the visible area. With scrollX 10.5 and zoom 4, frame
        // 10 covers x 166 to 170 and is drawn from 168 to 170. The minimum width of 1 keeps narrow
        // spans visible.
        const float x = std::max(pixel(xOf(double(span.frame))), 168.0f);
        fill(g, span.colour, RectF(x, 54, std::max(pixel(xOf(double(span.frame + span.step))) - x, 1.0f), 3));
    }
}

void TimelinePanel::paintLanes(morvel::Graphics& g) {
    const Sequence& s = editor.sequence;
    const float W = timeAreaWidth(*this), width = float(getWidth());
    const float viewport = float(viewportHeight()), top = float(lanesTop());
    fill(g, 0xff1a1a1a, RectF(168, top, W, viewport));
    g.saveState();
    // Clips that begin before the left edge are painted with their full rectangle, so this region
    // is what keeps them off the header column.
    g.reduceClipRegion(RectF(168, top, W, viewport).getSmallestIntegerContainer());
    // A repaint of a few columns (the playhead's) paints only the clips that reach them: a clip
    // draws nothing outside its own rectangle.
    const morvel::Rectangle<int> shown = g.getClipBounds();
    const float left = std::max(168.0f, float(shown.x)), right = std::min(width, float(shown.getRight()));
    const double firstFrame = frameAt(left), lastFrame = frameAt(right);
    // Counts hidden lanes too, so a lane keeps its light or dark stripe while the panel scrolls.
    int count = 0;
    for (const Lane& lane : lanes()) {
        const RectF area(168, float(lane.y), W, float(lane.height));
        const bool visible = lane.y + lane.height > std::max(int(top), shown.y) &&
                             lane.y < std::min(int(top + viewport), shown.getBottom());
        if (visible) {
            fill(g, count % 2 == 0 ? 0xff1d1d1d : 0xff1a1a1a, area);
            fill(g, 0xff141414, RectF(168, float(lane.y + lane.height - 1), W, 1));
            const Track& track = *s.track(lane.track);
            const float clipTop = float(lane.y + 1), clipHeight = float(lane.height - 3);
            // Gathers the clips too narrow to be drawn one by one. It belongs to a single lane and
            // must be flushed before a whole clip is painted and after the last clip, or pending
            // columns would be painted out of order or not at all.
            ColumnMarks marks(g, clipTop, clipHeight, std::min(clipHeight * 0.4f, 16.0f));
            const auto endX = [this](const Clip& c) { return pixel(xOf(double(c.start) + double(c.dur))); };
            for (std::size_t i = firstVisibleClip(track, firstFrame); i < track.clips.size(); ++i) {
                const Clip& clip = track.clips[i];
                // Clips are sorted by start, so none after this one can be in view.
                if (double(clip.start) > lastFrame)
                    break;
                const float x1 = endX(clip);
                const float x0 = pixel(xOf(double(clip.start)));
                if (x1 < left || x0 > right)
                    continue;
                // Far zoomed out, thousands of clips can share a few columns. Such a clip only
                // marks its columns, and the binary search then leaps over those that end inside
                // them. The search needs clip ends to rise with the index, which holds because
                // clips are sorted and do not overlap.
                if (x1 - x0 < kWholeClipWidth) {
                    const ClipShades shades = clipShades(clip);
                    const float last = float(marks.add(x0, x1, {shades.strip, shades.body}));
                    // The clips that end within the columns marked so far would mark nothing:
                    // on to the first that reaches past them.
                    const auto next =
                        std::partition_point(track.clips.begin() + std::ptrdiff_t(i) + 1, track.clips.end(),
                                             [&](const Clip& c) { return endX(c) <= last + 1; });
                    // One less than the target, because the loop's own increment follows. If the
                    // next useful clip is 20, i becomes 19 and the loop goes on at 20. The search
                    // starts at i + 1, so i never moves backwards.
                    i = std::size_t(next - track.clips.begin()) - 1;
                    continue;
                }
                marks.flush();
                paintClip(g, track, clip, RectF(x0, clipTop, x1 - x0, clipHeight));
            }
            marks.flush();
            // Laid over the finished clips, so a locked track is darkened as a whole, contents
            // included.
            if (track.locked)
                fill(g, 0x40000000, area);
        }
        ++count;
    }
    if (editor.selectedGap)
        if (const auto lane = laneFor(editor.selectedGap->track)) {
            const float a = pixel(xOf(double(editor.selectedGap->start)));
            const RectF r(a, float(lane->y + 2), pixel(xOf(double(editor.selectedGap->end))) - a,
                          float(lane->height - 5));
            fill(g, 0x55ffffff, r);
            g.setColour(Colour(0xddffffff));
            g.drawRect(r, 1.0f);
        }
    if (editor.activeCapture)
        paintRecording(g);
    // The same rule for missing ends as in the ruler, so tint and band line up. No cut at 168 is
    // needed, as the clip region does it.
    if (s.in >= 0 || s.out >= 0) {
        const float a = pixel(xOf(double(std::max<std::int64_t>(s.in, 0))));
        const float b = pixel(xOf(double(s.out >= 0 ? s.out : s.duration())));
        fill(g, 0x1c4a90e2, RectF(a, top, b - a, viewport));
        if (s.in >= 0)
            fill(g, 0x904a90e2, RectF(a, top, 1, viewport));
        if (s.out >= 0)
            fill(g, 0x904a90e2, RectF(b - 1, top, 1, viewport));
    }
    if (dropPreviewShown) {
        fill(g, 0x50ffffff, dropRect);
        // The second rectangle is optional, and an empty one means a drop that touches one place
        // only. The label always goes in the first.
        const bool second = dropRect2.width > 0 && dropRect2.height > 0;
        if (second)
            fill(g, 0x50ffffff, dropRect2);
        g.setColour(Colour(0xffffffff));
        g.drawRect(dropRect, 1.0f);
        if (second)
            g.drawRect(dropRect2, 1.0f);
        if (!dropLabel.isEmpty()) {
            g.setFont(theme::font(11.0f, true));
            g.drawText(dropLabel.toStringView(),
                       RectF(dropRect.x + 4, dropRect.y + 2, std::max(dropRect.width - 8, 0.0f),
                             std::max(dropRect.height - 4, 0.0f)),
                       Justification::topLeft, true);
        }
    }
    if (editor.tool == Tool::razor && razorGuideX >= 168)
        fill(g, 0xffff5050, RectF(razorGuideX, top, 1, viewport));
    g.restoreState();
}

// Dereferences the active capture unchecked, so a caller must test it first, as paintLanes does.
// It also relies on the clip region set there.
void TimelinePanel::paintRecording(morvel::Graphics& g) {
    const Editor::ActiveCapture& rec = *editor.activeCapture;
    const double seconds = std::max(editor.screenRecordingSeconds(), 0.0);
    // The cap keeps the conversion to int in range. Minutes are not folded into hours: 3725
    // seconds read as 62:05.
    const int whole = int(std::min(seconds, 3.6e6));
    const std::string text = fmt::format("{} REC {:02}:{:02}", rec.stopping ? "■" : "●", whole / 60, whole % 60);
    const std::int64_t length = std::max<std::int64_t>(floorFrame(seconds * editor.sequence.fps), 1);
    for (const TrackRef ref :
         {TrackRef{TrackType::video, rec.videoTrack}, TrackRef{TrackType::audio, rec.audioTrack}}) {
        // A negative index stands for a track that takes no part in the capture, and a track
        // without a lane is passed over too.
        const auto lane = ref.index >= 0 ? laneFor(ref) : std::nullopt;
        if (!lane)
            continue;
        const float x0 = pixel(xOf(double(rec.startFrame)));
        // At least 2 pixels wide, so a recording that has just begun can be seen at any zoom.
        const float w = std::max(pixel(xOf(double(rec.startFrame) + double(length))), x0 + 2) - x0;
        const float y = float(lane->y + 1), h = float(lane->height - 3);
        fill(g, 0xc0a02828, RectF(x0, y, w, h));
        if (ref.isVideo() && h > 14) {
            const morvel::Image picture = editor.screenRecordingPreview();
            if (picture.isValid()) {
                // The preview is fitted to the lane's height and keeps its proportions. With h 50
                // and a 1920 by 1080 picture it is 46 high and about 82 wide, and it appears at
                // the growing right end once the block is wider than about 90.
                const float gw = (h - 4) * float(picture.getWidth()) / float(std::max(picture.getHeight(), 1));
                if (w > gw + 8)
                    g.drawImage(picture, RectF(x0 + w - gw - 2, y + 2, gw, h - 4), picture.getBounds());
            }
        }
        g.setColour(Colour(0xffff5a5a));
        g.drawRect(RectF(x0, y, w, h), 1.5f);
        g.setColour(Colour(0xffffffff));
        g.setFont(theme::font(10.5f, true));
        g.drawText(text, RectF(x0 + 5, y + 2, std::max(w - 10, 0.0f), std::max(h - 4, 0.0f)), Justification::topLeft,
                   true);
    }
}

void TimelinePanel::paintHeaders(morvel::Graphics& g) {
    const Sequence& s = editor.sequence;
    const int top = lanesTop(), bottom = lanesTop() + viewportHeight();
    const std::vector<Lane> all = lanes();
    for (const Lane& lane : all) {
        if (lane.y + lane.height <= top || lane.y >= bottom)
            continue;
        const Track& track = *s.track(lane.track);
        const float ly = float(lane.y), lh = float(lane.height);
        fill(g, 0xff222222, RectF(0, ly + 0.5f, 168, std::max(lh - 1, 0.0f)));
        const TrackGroup* group = track.group != 0 ? s.trackGroup(track.group) : nullptr;
        if (group != nullptr)
            fill(g, group->colour, RectF(0, ly, 5, lh));
        if (group != nullptr && group->collapsed) {
            const std::vector<TrackRef> mates = s.groupMates(lane.track);
            // Searches all lanes, also those scrolled out of view, so the group's name stays with
            // its first lane and does not jump to the next one when that lane leaves the viewport.
            // The other lanes of a collapsed group show just the colour strip and the bottom line.
            const bool topmost = std::none_of(all.begin(), all.end(), [&](const Lane& other) {
                return other.y < lane.y && s.track(other.track)->group == track.group;
            });
            if (topmost) {
                g.setFont(theme::font(10.5f, true));
                g.setColour(Colour(0xffc8c8c8));
                g.drawText(fmt::format("▸ {}  ({})", group->name.toStdString(), mates.size()), RectF(9, ly, 155, lh),
                           Justification::centredLeft, true);
            }
            fill(g, 0xff151515, RectF(0, ly + lh - 1, 168, 1));
            continue;
        }
        // Centres the 22-pixel row of controls in the lane, but in no more than its top 46 pixels.
        // A lane 26 high puts it 2 below the top, and from 46 up it stays 12 below, so tall tracks
        // keep their controls near the top.
        const float d = ly + (std::min(lh, 46.0f) - 22) / 2, v = d + 2;
        const bool video = lane.track.isVideo();
        theme::drawIcon(g, track.locked ? theme::Icon::lock : theme::Icon::unlock, RectF(6, v, 16, 18),
                        Colour(track.locked ? 0xffe0a030 : 0xff8a8a8a));
        theme::drawIcon(g, theme::Icon::link, RectF(28, d + 3, 16, 16),
                        Colour(track.syncLock ? 0xffc8c8c8 : 0xff4a4a4a));
        const RectF patch(51, v, 26, 18);
        if ((video ? s.srcV : s.srcA) == lane.track.index) {
            g.setColour(Colour(video ? 0xff3c6fd8 : 0xff2f9a6c));
            g.fillRoundedRectangle(patch, 3);
            g.setColour(Colour(0xffffffff));
            g.setFont(theme::font(10.0f, true));
            g.drawText(video ? "V1" : "A1", patch, Justification::centred, false);
        } else {
            g.setColour(Colour(0xff2a2a2a));
            g.drawRoundedRectangle(patch, 3, 1);
        }
        const RectF label(82, v, 30, 18);
        g.setColour(Colour(track.targeted ? 0xff2d6fd0 : 0xff2d2d2d));
        g.fillRoundedRectangle(label, 3);
        g.setColour(Colour(track.targeted ? 0xffffffff : 0xffc8c8c8));
        g.setFont(theme::font(11.0f, true));
        g.drawText(fmt::format("{}{}", video ? "V" : "A", lane.track.index + 1), label, Justification::centred, false);
        // The name sits under the controls, from 36 to 52 pixels below the lane's top in a lane
        // this tall. A default name is left out, since the label above already tells the track.
        if (lane.height > 57 && !edit::isDefaultTrackName(track.name.toStringView())) {
            g.setColour(Colour(0xffc8c8c8));
            g.setFont(theme::font(11.0f));
            g.drawText(track.name.toStringView(), RectF(8, d + 24, 154, 16), Justification::centredLeft, true);
        }
        // One flag, two looks: muted lights the M box on an audio track and closes the eye on a
        // video track. Solo is shown for audio only.
        if (!video) {
            const auto box = [&](float x, const char* letter, bool on, std::uint32_t onColour) {
                g.setColour(Colour(on ? onColour : 0xff333333));
                g.fillRoundedRectangle(RectF(x, v, 18, 18), 3);
                g.setColour(Colour(on ? 0xff101010 : 0xffc8c8c8));
                g.setFont(theme::font(10.0f, true));
                g.drawText(letter, RectF(x, v, 18, 18), Justification::centred, false);
            };
            box(118, "M", track.muted, 0xff2fa86a);
            box(143, "S", track.solo, 0xffe0c030);
        } else {
            theme::drawIcon(g, track.muted ? theme::Icon::eyeOff : theme::Icon::eye, RectF(118, v, 18, 18),
                            Colour(track.muted ? 0xff8a8a8a : 0xffc8c8c8));
        }
        fill(g, 0xff151515, RectF(0, ly + lh - 1, 168, 1));
    }
    fill(g, 0xff0c0c0c, RectF(0, float(dividerY()), float(getWidth()), 6));
    fill(g, 0xff2a2a2a, RectF(167, float(top), 1, float(viewportHeight())));
}

void TimelinePanel::paintCaptions(morvel::Graphics& g) {
    const Sequence& s = editor.sequence;
    // Without captions the lane does not exist at all, and mouseDoubleClick applies the same
    // condition before it takes a click as one on this lane.
    if (s.captions.empty())
        return;
    const float W = timeAreaWidth(*this);
    fill(g, 0xff1d1a24, RectF(0, 58, float(getWidth()), 26));
    g.setFont(theme::font(11.0f, true));
    g.setColour(Colour(0xffc8c8c8));
    g.drawText(std::string("C1  ") + tr("Captions"), RectF(42, 58, 110, 26), Justification::centredLeft, false);
    theme::drawIcon(g, s.captionsVisible ? theme::Icon::eye : theme::Icon::eyeOff, RectF(118, 63, 16, 16),
                    Colour(s.captionsVisible ? 0xffc8c8c8 : 0xff8a8a8a));
    g.saveState();
    g.reduceClipRegion(morvel::Rectangle<int>(168, 58, int(std::ceil(W)), 26));
    for (std::size_t i = 0; i < s.captions.size(); ++i) {
        const Caption& c = s.captions[i];
        const float xs = pixel(xOf(double(c.start))), xe = pixel(xOf(double(c.end)));
        if (xe < 168 || xs > 168 + W)
            continue;
        // A very short caption still gets 2 pixels, and the text width below is floored at 0 for
        // boxes narrower than its 8 pixels of margin.
        const float w = std::max(xe - xs, 2.0f);
        const bool selected = editor.selectedCaption == int(i);
        g.setColour(Colour(selected ? 0xffb08fe0 : 0xff7a5fb0));
        g.fillRoundedRectangle(RectF(xs, 61, w, 20), 3);
        if (selected) {
            g.setColour(Colour(0xffffffff));
            g.drawRoundedRectangle(RectF(xs, 61, w, 20), 3, 1);
        }
        std::string text = c.text.toStdString();
        // The box holds a single line, so line breaks become spaces. This works on a copy, and the
        // caption keeps its breaks.
        std::replace(text.begin(), text.end(), '\n', ' ');
        g.setColour(Colour(0xff111111));
        g.setFont(theme::font(10.5f));
        g.drawText(text, RectF(xs + 4, 61, std::max(w - 8, 0.0f), 20), Justification::centredLeft, true);
    }
    g.restoreState();
}

void TimelinePanel::paintZoomBar(morvel::Graphics& g) {
    const float W = timeAreaWidth(*this), h = float(getHeight());
    fill(g, 0xff1e1e1e, RectF(0, h - 14, float(getWidth()), 14));
    const double visible = W / zoom;
    // The same sums as in zoomBarPress, and the two must change together or presses would miss the
    // drawn thumb. The bar spans 1.2 times the duration, or more if the view reaches further, so
    // the thumb stays on it. With duration 1000, W 800, zoom 2 and scrollX 300, visible is 400 and
    // total 1200: the thumb starts at 368 and is about 267 wide.
    const double total = std::max(double(editor.sequence.duration()) * 1.2, scrollX + visible);
    const float tx = pixel(168 + (scrollX / total) * W);
    // The minimum of 20 leaves room for both 8-pixel end handles, which then cover 1 to 9 and 11
    // to 19 without touching.
    const float tw = std::max(pixel(W * visible / total), 20.0f);
    g.setColour(Colour(0xff3a3a3a));
    g.fillRoundedRectangle(RectF(tx, h - 11, tw, 8), 4);
    g.setColour(Colour(0xff6a6a6a));
    g.fillEllipse(RectF(tx + 1, h - 11, 8, 8));
    g.fillEllipse(RectF(tx + tw - 9, h - 11, 8, 8));
}

void TimelinePanel::paintVScroll(morvel::Graphics& g) {
    const RectF thumb = vScrollThumb();
    if (thumb.isEmpty())
        return;
    fill(g, 0x40000000, vScrollTrack());
    // Lighter while the thumb is dragged, a state that scrollBarPress sets.
    g.setColour(Colour(dragMode == timeline::verticalScroll ? 0xff8a8d96 : 0xff5a5d66));
    g.fillRoundedRectangle(thumb, 3);
}

}  // namespace ardel
