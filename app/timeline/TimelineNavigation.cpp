// The gestures that do not edit clips: the ruler's scrub and In / Out range, the zoom bar, the
// vertical scroll bar, the hand, the marquee, the track-height and caption drags, double
// clicks, the wheel and the pinch. Scroll and zoom are view state and record no step.
#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/model/edit/CaptionEdits.h"
#include "app/timeline/TimelinePanel.h"
#include "app/timeline/internal/PixelMath.h"
#include "app/timeline/internal/PopupClick.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {

using namespace timeline;

namespace {

constexpr int kInOutBandTop = 49;
constexpr double kMarkerReach = 6.0;
constexpr double kZoomBarGrab = 10.0;
constexpr double kZoomBarMinFrames = 5.0;
constexpr std::int64_t kLastCaptionEnd = (std::int64_t(1) << 61) - 1;

double clampZoom(double z) {
    return std::clamp(clampFinite(z, kMaxZoom), kMinZoom, kMaxZoom);
}

bool hasRange(const Sequence& s) {
    return s.in >= 0 && s.out > s.in;
}

}  // namespace

void TimelinePanel::rulerPress(const morvel::MouseEvent& e) {
    const Sequence& s = editor.sequence;
    const bool nearMarker = hasRange(s) && e.y >= kInOutBandTop &&
                            (std::abs(e.position.x - xOf(double(s.in))) <= kMarkerReach ||
                             std::abs(e.position.x - xOf(double(s.out))) <= kMarkerReach);
    if (nearMarker || e.mods.isAltDown())
        return isPopupClick(e) ? showRangeMenu() : startRange(e);
    if (isPopupClick(e) && e.y >= kInOutBandTop)
        return showRangeMenu();
    dragMode = timeline::scrub;
    editor.stopPlayback();
    editor.scrubTo(e.mods.isShiftDown() ? snapFrame(downFrame, {}) : floorFrame(downFrame));
}

void TimelinePanel::startRange(const morvel::MouseEvent& e) {
    dragMode = timeline::range;
    rangeStarted = false;
    editor.stopPlayback();
    rangeAnchor = std::max<std::int64_t>(snapFrame(std::max(downFrame, 0.0), {}), 0);
    const Sequence& s = editor.sequence;
    if (hasRange(s)) {
        if (std::abs(e.position.x - xOf(double(s.in))) <= kMarkerReach)
            rangeAnchor = s.in;
        else if (std::abs(e.position.x - xOf(double(s.out))) <= kMarkerReach)
            rangeAnchor = s.out;
    }
}

void TimelinePanel::zoomBarPress(const morvel::MouseEvent& e) {
    const double w = std::max(getWidth(), kHeaderWidth + 1) - kHeaderWidth;
    const double visible = w / zoom;
    const double total = std::max(double(editor.sequence.duration()) * 1.2, scrollX + visible);
    const double tx = kHeaderWidth + scrollX / total * w;
    const double tw = std::max(w * visible / total, 20.0);
    dragMode = std::abs(e.position.x - tx) < kZoomBarGrab          ? timeline::zoomBarStart
               : std::abs(e.position.x - (tx + tw)) < kZoomBarGrab ? timeline::zoomBarEnd
                                                                   : timeline::zoomBarThumb;
    downFrame = zoom;  // the zoom bar drag reads the zoom of the press from here
}

void TimelinePanel::scrollBarPress(const morvel::MouseEvent& e) {
    const auto thumb = vScrollThumb();
    if (!thumb.contains(e.position)) {
        // Centre the thumb on the press; a track no taller than the thumb has nowhere to move it.
        const auto track = vScrollTrack();
        const double room = double(track.getHeight()) - double(thumb.getHeight());
        if (room > 0.0) {
            const double t = (e.position.y - track.getY() - thumb.getHeight() * 0.5) / room;
            setScrollY(int(clampFinite(std::trunc(t * maxScrollY()), kPixelLimit)));
        }
    }
    dragMode = timeline::verticalScroll;
    pressScrollY = scrollY;
}

bool TimelinePanel::navigationDrag(const morvel::MouseEvent& e, double f) {
    const int dx = e.x - pressPoint.x, dy = e.y - pressPoint.y;
    if (captionDragKind != 0) {
        const std::int64_t d = roundFrame(f - downFrame);
        editor.updateGesture([kind = captionDragKind, index = captionIndex, c = captionOriginal, d](Sequence& s) {
            if (index < 0 || std::size_t(index) >= s.captions.size())
                return;
            s.captions[std::size_t(index)] = c;
            if (kind == 2)
                return edit::setCaptionTiming(s, index, c.start + d, c.end);
            if (kind == 3)
                return edit::setCaptionTiming(s, index, c.start, c.end + d);
            const std::int64_t lo = index > 0 ? s.captions[std::size_t(index) - 1].end : 0;
            const std::int64_t hi =
                std::size_t(index) + 1 < s.captions.size() ? s.captions[std::size_t(index) + 1].start : kLastCaptionEnd;
            const std::int64_t len = c.end - c.start;
            std::int64_t start = c.start + d;
            start = start < lo ? lo : std::min(start, std::max(lo, hi - len));
            edit::setCaptionTiming(s, index, start, start + len);
        });
        repaint();
        return true;
    }
    switch (dragMode) {
        case timeline::scrub: {
            const std::int64_t frame = e.mods.isShiftDown() ? snapFrame(f, {}) : floorFrame(f);
            editor.scrubTo(std::max<std::int64_t>(frame, 0));
            return true;
        }
        case timeline::range: {
            if (!rangeStarted) {
                if (std::abs(dx) <= kDragThreshold)
                    return true;
                rangeStarted = true;
                editor.beginGesture("Set In / Out");
            }
            const std::int64_t frame = std::max<std::int64_t>(snapFrame(std::max(f, 0.0), {}), 0);
            const std::int64_t lo = std::min(frame, rangeAnchor);
            std::int64_t hi = std::max(frame, rangeAnchor);
            if (hi <= lo)
                hi = lo + 1;
            editor.updateGesture([lo, hi](Sequence& s) {
                s.in = lo;
                s.out = hi;
            });
            repaint();
            return true;
        }
        case timeline::zoomBarThumb:
        case timeline::zoomBarStart:
        case timeline::zoomBarEnd: {
            const double w = std::max(getWidth(), kHeaderWidth + 1) - kHeaderWidth;
            const double l = pressScrollX, e0 = l + w / downFrame;
            const double total = std::max(double(editor.sequence.duration()) * 1.2, e0);
            const double delta = double(dx) / w * total;
            if (dragMode == timeline::zoomBarThumb) {
                scrollX = std::max(l + delta, 0.0);
            } else if (dragMode == timeline::zoomBarStart) {
                const double start = std::max(std::min(l + delta, e0 - kZoomBarMinFrames), 0.0);
                zoom = clampZoom(w / (e0 - start));
                scrollX = start;
            } else {
                const double end = std::max(e0 + delta, l + kZoomBarMinFrames);
                zoom = clampZoom(w / (end - l));
                scrollX = l;
            }
            repaint();
            return true;
        }
        case timeline::verticalScroll: {
            const auto track = vScrollTrack(), thumb = vScrollThumb();
            const double room = double(track.getHeight()) - double(thumb.getHeight());
            if (!thumb.isEmpty() && room > 0.0)
                setScrollY(pressScrollY + int(clampFinite(std::trunc(dy / room * maxScrollY()), kPixelLimit)));
            return true;
        }
        case timeline::hand:
            scrollX = std::max(pressScrollX - dx / zoom, 0.0);
            scrollY = std::max(pressScrollY - dy, 0);
            repaint();
            return true;
        case timeline::marquee:
            if (e.x == pressPoint.x && e.y == pressPoint.y)
                return true;  // no travel yet: the press's own selection (a gap) stays
            marquee = {float(std::min(e.x, pressPoint.x)), float(std::min(e.y, pressPoint.y)),
                       float(std::abs(e.x - pressPoint.x)), float(std::abs(e.y - pressPoint.y))};
            selectInMarquee(e.mods.isShiftDown());
            repaint();
            return true;
        case timeline::trackHeight: {
            const int height = std::clamp(heightAtPress + dy, 26, 200);
            editor.modifyWithoutUndo([ref = heightTrack, height](Sequence& s) {
                if (Track* t = s.track(ref))
                    t->height = height;
            });
            return true;
        }
        default:
            return false;
    }
}

void TimelinePanel::selectInMarquee(bool adding) {
    const auto& m = marquee;
    std::vector<std::int32_t> taken;
    if (m.getWidth() > 0 && m.getHeight() > 0)
        for (const Lane& lane : lanes()) {
            if (lane.height <= 0 || !(m.getBottom() > float(lane.y) && m.getY() < float(lane.y + lane.height)))
                continue;
            for (const Clip& c : editor.sequence.track(lane.track)->clips) {
                const double sx = xOf(double(c.start)), cw = xOf(double(c.start + c.dur)) - sx;
                if (cw > 0 && m.getRight() > sx && m.getX() < sx + cw)
                    taken.push_back(c.id);
            }
        }
    editor.select(taken, adding);
}

void TimelinePanel::mouseDoubleClick(const morvel::MouseEvent& e) {
    const Sequence& s = editor.sequence;
    const double f = frameAt(e.position.x);
    if (!s.captions.empty() && e.y >= kRulerBottom && e.y < kRulerBottom + kCaptionsHeight) {
        if (const int i = s.captionIndexAt(floorFrame(f)); i >= 0)
            return showCaptionDialog(editor, i, this);
        editor.setPlayhead(std::max<std::int64_t>(floorFrame(f), 0));
        return editor.addCaption(tr("Caption"));
    }
    if (e.y >= kTopBarHeight && e.y < kRulerBottom)
        for (std::size_t i = 0; i < s.markers.size(); ++i)
            if (std::abs(xOf(double(s.markers[i].frame)) - e.position.x) <= kMarkerReach)
                return showMarkerDialog(editor, int(i), this);
    const Hit hit = hitClip(e.position);
    const Clip* c = s.clip(hit.clip);
    if (c != nullptr && (c->kind == ClipKind::video || c->kind == ClipKind::audio)) {
        const double seconds = c->sourceTimeAt(f, s.fps);
        editor.openInSource(c->media);
        editor.setSourcePosition(seconds);
    }
}

void TimelinePanel::zoomAround(double z, float x) {
    z = clampZoom(z);
    const double a = frameAt(x);
    const double ax = double(pixel(xOf(a)));
    scrollX = std::max(a - (ax - kHeaderWidth) / z, 0.0);
    zoom = z;
    repaint();
}

void TimelinePanel::mouseWheelMove(const morvel::MouseEvent& e, const morvel::MouseWheelDetails& wheel) {
    const double dx = clampFinite(wheel.deltaX, 1.0e6), dy = clampFinite(wheel.deltaY, 1.0e6);
    const double k = wheel.isSmooth ? 60.0 : 120.0;
    if (e.mods.isAltDown() || e.mods.isCommandDown())
        return zoomAround(zoom * std::pow(1.15, (wheel.isSmooth ? 3.0 : 1.0) * dy), e.position.x);
    const bool plain = !wheel.isSmooth && dx == 0.0 && maxScrollY() > 0;
    const bool vertical = plain != e.mods.isShiftDown() || (std::abs(dy) > std::abs(dx) && e.position.x < kHeaderWidth);
    if (vertical) {
        const double v = std::clamp(double(scrollY) - std::trunc(k * dy), 0.0, double(maxScrollY()));
        if (int(v) == scrollY)
            return;
        scrollY = int(v);
    } else {
        const double d = std::abs(dx) > std::abs(dy) ? dx : dy;
        scrollX = std::max(clampFinite(scrollX - k * d / zoom, kFrameLimit), 0.0);
    }
    repaint();
}

void TimelinePanel::mouseMagnify(const morvel::MouseEvent& e, float scale) {
    zoomAround(zoom * clampFinite(scale, kMaxZoom), e.position.x);
}

}  // namespace ardel
