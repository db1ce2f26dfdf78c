// The mask layer of the program monitor: the selected clip's masks drawn over the picture, and
// the pen and selection tool gestures that draw, reshape, resize and move them. Every edit is a
// named Editor step; the changes find the clip and the Mask effect again in the sequence they
// are applied to and leave it alone when either is gone.
#include <algorithm>
#include <cmath>

#include "app/model/values/EffectDefs.h"
#include "app/model/values/EffectParams.h"
#include "app/monitors/MaskPathEdits.h"
#include "app/monitors/ProgramMonitor.h"
#include "framework/graphics/paths/PathStroke.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {

namespace {

using morvel::AffineTransform;
using morvel::Colour;
using morvel::Point;

constexpr Colour kMaskColour{0xffffc83du};
// The three reaches and kTangentDragStart are compared with distances on screen, so the mask's
// scale and the picture zoom do not change how close a press must be.
constexpr float kPointReach = 7.0f;
constexpr float kCloseReach = 8.0f;
constexpr float kSegmentReach = 6.0f;
// Each segment is tested at t = 1/48 to 47/48; its two ends are left to the test for points, which
// runs first.
constexpr int kSegmentSamples = 48;
constexpr float kTangentDragStart = 3.0f;
// In the mask's own units, unlike the reaches above; it keeps a size drag from shrinking the mask
// to nothing.
constexpr double kMinMaskSize = 4.0;
// Device pixels, as Graphics::strokePath flattens its strokes.
constexpr float kStrokeTolerance = 0.2f;
// The size handles' signs, row by row.
constexpr float kSizeSigns[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

float distance(Point<float> a, Point<float> b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Checks points mapped back from the screen before they go into a path, as writePath stores
// coordinates without testing them.
bool finitePoint(Point<float> p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// An index of -1, used for no mask, is accepted and gives false, so callers can pass on what
// maskTarget returned.
bool isMaskAt(const Clip& clip, int index) {
    return index >= 0 && index < int(clip.effects.size()) && clip.effects[std::size_t(index)].type == EffectType::mask;
}

Effect* maskIn(Sequence& s, std::int32_t clipId, int index) {
    Clip* clip = s.clip(clipId);
    return clip != nullptr && isMaskAt(*clip, index) ? &clip->effects[std::size_t(index)] : nullptr;
}

// A corner has both handles exactly at zero. One handle pulled out is enough to make the point's
// handles visible and open to dragging.
bool isCorner(const MaskVertex& v) {
    return v.inX == 0.0f && v.inY == 0.0f && v.outX == 0.0f && v.outY == 0.0f;
}

// The path is turned into data when the change is made, so the caller may alter or drop its path
// before the change is applied.
Editor::Change writePath(std::int32_t clipId, int index, const MaskPath& path) {
    return [clipId, index, data = path.toData()](Sequence& s) {
        if (Effect* mask = maskIn(s, clipId, index))
            mask->data = data;
    };
}

// Writes two parameters in one change, so a centre or a size moves as a whole. Each is checked by
// itself: if one value is not finite, the other is still set.
Editor::Change setMaskParams(std::int32_t clipId, int index, std::int64_t frame, std::size_t a, double va,
                             std::size_t b, double vb) {
    return [=](Sequence& s) {
        Effect* mask = maskIn(s, clipId, index);
        if (mask == nullptr)
            return;
        for (const auto& [i, v] : {std::pair{a, va}, std::pair{b, vb}})
            if (i < mask->params.size() && std::isfinite(v))
                mask->params[i].set(frame, v);
    };
}

// Closes the pen's path and, while the mask is neither turned, scaled nor its centre animated,
// moves the centre to the middle of the points so that the outline stays where it was.
Editor::Change closePath(std::int32_t clipId, int index, std::int64_t frame, const MaskPath& closed) {
    return [=](Sequence& s) {
        Effect* mask = maskIn(s, clipId, index);
        if (mask == nullptr)
            return;
        // The closed path is stored before the checks below, so leaving early still closes the
        // mask and skips just the move of its centre.
        mask->data = closed.toData();
        MaskPath path = MaskPath::fromData(mask->data);
        auto& params = mask->params;
        if (path.vertices.empty() || params.size() <= MaskParam::scale)
            return;
        Param& cx = params[MaskParam::centerX];
        Param& cy = params[MaskParam::centerY];
        // Taking an offset from the points and adding it to the centre cancels out when the mask
        // is merely shifted. With a turn or scale the offset would be transformed as well, and an
        // animated centre has no single value to add to.
        if (cx.isAnimated() || cy.isAnimated() || params[MaskParam::rotation].at(frame) != 0.0 ||
            params[MaskParam::scale].at(frame) != 100.0)
            return;
        float minX = path.vertices[0].x, maxX = minX, minY = path.vertices[0].y, maxY = minY;
        for (const MaskVertex& v : path.vertices) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
        // Points from x = 100 to 301 have their middle at 200.5, rounded to 201. The point at 100
        // becomes -101 and a centre of 0 becomes 201, which again puts it at 100.
        const float mx = std::round((minX + maxX) / 2.0f), my = std::round((minY + maxY) / 2.0f);
        if (!std::isfinite(mx) || !std::isfinite(my))
            return;
        // The handles are stored relative to their point, so they need no shift.
        for (MaskVertex& v : path.vertices) {
            v.x -= mx;
            v.y -= my;
        }
        cx.value += mx;
        cy.value += my;
        mask->data = path.toData();
    };
}

}  // namespace

// True means that the mask layer works on this clip, not that a mask exists: the index may match
// no mask, and callers test it with isMaskAt. The clip is to be used after a true result.
bool ProgramMonitor::maskTarget(const Clip*& clip, int& maskIndex) {
    maskIndex = -1;
    if (!transformBoxShown(clip))
        return false;
    if ((editor.tool != Tool::selection && editor.tool != Tool::pen) || !effectAppliesTo(EffectType::mask, *clip))
        return false;
    // The mask the pen is still drawing goes before the active one, so further presses extend it.
    maskIndex =
        editor.penMask && editor.penMask->first == clip->id ? editor.penMask->second : editor.activeMask(clip->id);
    return true;
}

// Joins the target, the selected point, the tool, the pen state and a key for each mask into one
// string, so that a change in any of them can be noticed by comparing strings. It is empty when no
// mask overlay applies.
std::string ProgramMonitor::maskOverlayKey() {
    const Clip* clip = nullptr;
    int index = -1;
    if (!maskTarget(clip, index))
        return {};
    std::string key =
        fmt::format("|mask{}:{}:{}:{}", index, selectedMaskPoint, int(editor.tool), editor.penMask ? 1 : 0);
    const std::int64_t f = editor.playhead - clip->start;
    std::size_t memo = 0;
    for (const Effect& effect : clip->effects) {
        if (effect.type != EffectType::mask)
            continue;
        if (memo == maskKeyMemo.size())
            maskKeyMemo.emplace_back();
        // Memo entries follow the order of the masks, not the effect indices, so other effects
        // between them leave no gaps. When a mask is removed, later ones meet another mask's
        // entry, and the comparison below rebuilds it unless both are equal.
        MaskKeyMemo& m = maskKeyMemo[memo++];
        // The frame is compared too, because an animated mask changes with the playhead while its
        // effect stays equal.
        if (m.key.empty() || m.frame != f || !(m.effect == effect)) {
            m.effect = effect;
            m.frame = f;
            m.key = maskKey(maskState(effect, f), 0, 0, 1.0).toStdString();
        }
        key += m.key;
    }
    maskKeyMemo.resize(memo);
    return key;
}

Point<float> ProgramMonitor::maskPointOnScreen(std::int32_t clipId, int maskIndex, Point<float> p) {
    const Clip* clip = editor.sequence.clip(clipId);
    if (clip == nullptr || !isMaskAt(*clip, maskIndex))
        return {};
    const MaskState s = maskState(clip->effects[std::size_t(maskIndex)], editor.playhead - clip->start);
    // Transforms apply from left to right: first from the mask to the clip, then from the clip to
    // the screen.
    return s.toClip().andThen(clipToScreen(*clip)).transformPoint(p);
}

void ProgramMonitor::paintMasks(morvel::Graphics& g) {
    const Clip* clip = nullptr;
    int target = -1;
    if (!maskTarget(clip, target))
        return;
    const std::int64_t f = editor.playhead - clip->start;
    const AffineTransform t = clipToScreen(*clip);
    int memo = 0;
    for (int i = 0; i < int(clip->effects.size()); ++i) {
        if (!isMaskAt(*clip, i))
            continue;
        const morvel::Path outline = maskOutline(maskState(clip->effects[std::size_t(i)], f));
        if (outline.isEmpty())
            continue;
        g.setColour(i == target ? kMaskColour : Colour(0x90ffc83du));
        // What Graphics::strokePath does, with the stroke kept for the next painting.
        const float thickness = i == target ? 1.5f : 1.0f;
        // The graphics context's own transform is included so that the stroke is worked out for
        // the final size in device pixels. The kept stroke is still placed with t when filled, so
        // it can be used again when the picture moves without changing scale.
        const AffineTransform combined = t.andThen(g.getInternalContext().getTransform());
        const float scale = combined.getScaleFactor();
        if (std::size_t(memo) == maskStrokeMemo.size())
            maskStrokeMemo.emplace_back();
        MaskStrokeMemo& m = maskStrokeMemo[std::size_t(memo++)];
        if (m.thickness != thickness || m.scale != scale || !(m.outline == outline)) {
            m.stroke = morvel::PathStroke(thickness).createStrokedPath(outline, combined, kStrokeTolerance);
            m.outline = outline;
            m.thickness = thickness;
            m.scale = scale;
        }
        g.fillPath(m.stroke, t);
    }
    maskStrokeMemo.resize(std::size_t(memo));
    // The outlines of the other masks are painted even without a target; the handles need one.
    if (!isMaskAt(*clip, target))
        return;
    const MaskState s = maskState(clip->effects[std::size_t(target)], f);
    const AffineTransform m = s.toClip().andThen(t);
    // The squares go into three paths drawn once each: a long path's hundreds of handles cost
    // three fills instead of two per handle.
    morvel::Path dark, lit, outlines;
    // Without nonzero winding the 5 by 5 square cuts a hole in the 7 by 7 one, leaving a frame one
    // unit wide.
    outlines.setUsingNonZeroWinding(false);
    const auto square = [&](Point<float> p, bool filled) {
        const morvel::Rectangle<float> r{p.x - 3.5f, p.y - 3.5f, 7.0f, 7.0f};
        (filled ? lit : dark).addRectangle(r);
        outlines.addRectangle(r);
        outlines.addRectangle(r.x + 1, r.y + 1, 5, 5);
    };
    // The handle positions are computed in the mask's coordinates and then transformed, so they
    // follow its turn and scale, while the squares keep their size on screen. A mask 200 by 100
    // has its top right handle at (100, -50).
    if (s.shape != MaskShape::bezier) {
        for (const auto& sign : kSizeSigns)
            square(m.transformPoint(Point<float>{sign[0] * float(s.width) / 2, sign[1] * float(s.height) / 2}), false);
    } else {
        const auto& points = s.path.vertices;
        // While the path is open, its first point is drawn lit, as a press there closes it once
        // there are three points.
        const bool drawingOpen = editor.penMask && editor.penMask->first == clip->id && !s.path.closed;
        for (int i = 0; i < int(points.size()); ++i) {
            const MaskVertex& v = points[std::size_t(i)];
            const Point<float> p = m.transformPoint(Point<float>{v.x, v.y});
            // The handles are drawn at once, before the collected squares, so the squares end up
            // on top of their lines.
            if (i == selectedMaskPoint && !isCorner(v)) {
                g.setColour(kMaskColour);
                for (const Point<float> end :
                     {Point<float>{v.x + v.inX, v.y + v.inY}, Point<float>{v.x + v.outX, v.y + v.outY}}) {
                    const Point<float> e = m.transformPoint(end);
                    g.drawLine(p.x, p.y, e.x, e.y, 1.0f);
                    g.fillEllipse({e.x - 3.5f, e.y - 3.5f, 7.0f, 7.0f});
                }
            }
            square(p, i == selectedMaskPoint || (i == 0 && drawingOpen));
        }
    }
    g.setColour(Colour(0xff1e1e1eu));
    g.fillPath(dark);
    g.setColour(kMaskColour);
    g.fillPath(lit);
    g.fillPath(outlines);
}

bool ProgramMonitor::maskMouseDown(const morvel::MouseEvent& e) {
    // Clears what an earlier gesture left, so a press that starts no mask gesture leaves mode 0
    // and the drag goes on to the clip tools.
    maskDrag = MaskDrag{};
    const Clip* clip = nullptr;
    int index = -1;
    if (!maskTarget(clip, index)) {
        // With the pen and no usable clip, the clip under the pointer is selected and the target
        // looked up again. If that fails too, the press still counts as handled.
        if (editor.tool != Tool::pen)
            return false;
        if (const Clip* under = clipUnder(e.position))
            editor.select({under->id}, false);
        if (!maskTarget(clip, index))
            return true;
    }
    const std::int64_t f = editor.playhead - clip->start;
    maskDrag.clipId = clip->id;
    // The state and transform at the press stay fixed during a drag, so changing the mask does not
    // shift the coordinates the drag is measured in. Without a mask the default state stands in.
    maskDrag.start = isMaskAt(*clip, index) ? maskState(clip->effects[std::size_t(index)], f) : MaskState{};
    maskDrag.press = e.position;
    maskDrag.maskToScreen = maskDrag.start.toClip().andThen(clipToScreen(*clip));
    if (editor.tool == Tool::pen)
        return penMouseDown(e, *clip, index);
    return selectionMaskDown(e, *clip, index);
}

// Tries the cases in order: closing or extending the path being drawn, changing a point of the
// closed target mask, adding a point on one of its segments, and last starting a new mask.
bool ProgramMonitor::penMouseDown(const morvel::MouseEvent& e, const Clip& clip, int index) {
    const std::int32_t clipId = clip.id;
    const std::int64_t f = editor.playhead - clip.start;
    const AffineTransform& m = maskDrag.maskToScreen;
    MaskPath path = maskDrag.start.path;
    const int n = int(path.vertices.size());
    if (editor.penMask && editor.penMask->first == clipId && isMaskAt(clip, index)) {
        const MaskVertex& first = path.vertices.empty() ? MaskVertex{} : path.vertices.front();
        // Closing takes at least three points; with fewer, a press near the first point adds
        // another one.
        if (n >= 3 && distance(e.position, m.transformPoint(Point<float>{first.x, first.y})) <= kCloseReach) {
            editor.penMask.reset();
            path.closed = true;
            editor.edit("Close Mask", closePath(clipId, index, f, path));
            selectedMaskPoint = -1;
            return true;
        }
        const Point<float> q = m.inverted().transformPoint(e.position);
        if (!finitePoint(q))
            return true;
        path.vertices.push_back({q.x, q.y, 0, 0, 0, 0});
        selectedMaskPoint = n;
        // The new point is written inside the gesture, so placing it and pulling out its handles
        // make up one step. The path kept for the drag already contains the point.
        editor.beginGesture("Add Mask Point");
        editor.updateGesture(writePath(clipId, index, path));
        maskDrag.mode = 6;
        maskDrag.maskIndex = index;
        maskDrag.pointIndex = n;
        maskDrag.startPath = path;
        return true;
    }
    if (isMaskAt(clip, index) && maskDrag.start.shape == MaskShape::bezier && path.closed && n >= 3) {
        for (int i = n - 1; i >= 0; --i) {
            const MaskVertex& v = path.vertices[std::size_t(i)];
            // Written as a negated comparison so that a distance that is not a number counts as a
            // miss.
            if (!(distance(e.position, m.transformPoint(Point<float>{v.x, v.y})) <= kPointReach))
                continue;
            if (e.mods.isAltDown()) {
                toggleSmooth(path, i);
                editor.edit("Mask Point Type", writePath(clipId, index, path));
                selectedMaskPoint = i;
            } else if (n >= 4) {
                // A point is removed from four points upwards, which leaves the closed path at
                // least three. With three, the press is used up without a change.
                path.vertices.erase(path.vertices.begin() + i);
                editor.edit("Remove Mask Point", writePath(clipId, index, path));
                selectedMaskPoint = -1;
            }
            return true;
        }
        int bestSegment = -1;
        // The search starts at the reach itself, so a segment must be nearer than 6 units, and the
        // nearest sample of all segments wins. Distances are taken on screen, after the transform.
        float bestT = 0.0f, best = kSegmentReach;
        for (int i = 0; i < n; ++i)
            for (int k = 1; k < kSegmentSamples; ++k) {
                const float t = float(k) / float(kSegmentSamples);
                const float d = distance(e.position, m.transformPoint(segmentPoint(path, i, t)));
                if (d < best) {
                    best = d;
                    bestSegment = i;
                    bestT = t;
                }
            }
        if (bestSegment >= 0) {
            selectedMaskPoint = splitSegment(path, bestSegment, bestT);
            editor.edit("Add Mask Point", writePath(clipId, index, path));
            return true;
        }
    }
    // The first point is taken in the clip's coordinates: the transform in maskDrag may belong to
    // another mask and must not be applied to the new one.
    const Point<float> local = clipToScreen(clip).inverted().transformPoint(e.position);
    if (!finitePoint(local))
        return true;
    MaskPath started;
    started.closed = false;
    started.vertices.push_back({local.x, local.y, 0, 0, 0, 0});
    const int position = editor.penMaskAfter;
    // The stored position is used once; it is reset before adding, so a failed addition does not
    // leave it for the next mask.
    editor.penMaskAfter = -1;
    const int added = editor.addMask(clipId, int(MaskShape::bezier), started.toData(), position);
    // Adding a mask changes the clip's effects, so the clip and the mask are looked up again and
    // the drag state is built from what was really added.
    const Clip* now = editor.sequence.clip(clipId);
    if (added < 0 || now == nullptr || !isMaskAt(*now, added))
        return true;
    editor.penMask = std::pair{clipId, added};
    selectedMaskPoint = 0;
    maskDrag.start = maskState(now->effects[std::size_t(added)], f);
    maskDrag.maskToScreen = maskDrag.start.toClip().andThen(clipToScreen(*now));
    maskDrag.mode = 6;
    maskDrag.maskIndex = added;
    maskDrag.pointIndex = 0;
    maskDrag.startPath = maskDrag.start.path;
    // The mask has been added already; this gesture covers pulling out the first point's handles.
    editor.beginGesture("Mask Point Tangent");
    return true;
}

bool ProgramMonitor::selectionMaskDown(const morvel::MouseEvent& e, const Clip& clip, int index) {
    // Returning false hands the press to the clip's own handles and selection. Clearing maskDrag
    // also keeps the following drag from being taken as a mask drag.
    if (!isMaskAt(clip, index)) {
        maskDrag = MaskDrag{};
        return false;
    }
    const std::int32_t clipId = clip.id;
    const std::int64_t f = editor.playhead - clip.start;
    // Both names refer into maskDrag, so assigning a new state to it changes what they show.
    const AffineTransform& m = maskDrag.maskToScreen;
    const MaskState& s = maskDrag.start;
    maskDrag.maskIndex = index;
    if (s.shape != MaskShape::bezier) {
        for (const auto& sign : kSizeSigns)
            if (distance(e.position, m.transformPoint(Point<float>{sign[0] * float(s.width) / 2,
                                                                   sign[1] * float(s.height) / 2})) <= kPointReach) {
                maskDrag.mode = 5;
                maskDrag.sx = sign[0];
                maskDrag.sy = sign[1];
                editor.beginGesture("Mask Size");
                return true;
            }
    } else {
        const auto& points = s.path.vertices;
        maskDrag.startPath = s.path;
        // The selected point's handles are tested before the points, so a handle close to a point
        // can still be caught. A corner is left out because its handles lie on the point itself,
        // and a press there should move the point. If both handles are in reach, the outgoing one
        // wins.
        if (selectedMaskPoint >= 0 && selectedMaskPoint < int(points.size()) &&
            !isCorner(points[std::size_t(selectedMaskPoint)])) {
            const MaskVertex& v = points[std::size_t(selectedMaskPoint)];
            const bool onOut =
                distance(e.position, m.transformPoint(Point<float>{v.x + v.outX, v.y + v.outY})) <= kPointReach;
            const bool onIn =
                distance(e.position, m.transformPoint(Point<float>{v.x + v.inX, v.y + v.inY})) <= kPointReach;
            if (onOut || onIn) {
                maskDrag.mode = onOut ? 3 : 2;
                maskDrag.pointIndex = selectedMaskPoint;
                editor.beginGesture("Mask Path");
                return true;
            }
        }
        for (int i = int(points.size()) - 1; i >= 0; --i) {
            const MaskVertex& v = points[std::size_t(i)];
            if (!(distance(e.position, m.transformPoint(Point<float>{v.x, v.y})) <= kPointReach))
                continue;
            selectedMaskPoint = i;
            if (e.mods.isAltDown()) {
                MaskPath path = s.path;
                toggleSmooth(path, i);
                // The change of type is a finished edit with no open gesture; mode 0 keeps
                // maskMouseUp from ending one that was not begun.
                maskDrag.mode = 0;
                editor.edit("Mask Point Type", writePath(clipId, index, path));
            } else {
                maskDrag.mode = 1;
                maskDrag.pointIndex = i;
                editor.beginGesture("Mask Path");
            }
            return true;
        }
    }
    const AffineTransform t = clipToScreen(clip);
    const Point<float> local = t.inverted().transformPoint(e.position);
    // The active mask is tried first, so it can be moved even where others cover it. The rest
    // follow from the last effect to the first.
    std::vector<int> candidates{index};
    for (int i = int(clip.effects.size()) - 1; i >= 0; --i)
        if (i != index && isMaskAt(clip, i))
            candidates.push_back(i);
    for (const int candidate : candidates) {
        const MaskState state = maskState(clip.effects[std::size_t(candidate)], f);
        const morvel::Path outline = maskOutline(state);
        // Outlines are in the clip's coordinates, which is why the pointer was mapped back through
        // the clip's transform alone.
        if (outline.isEmpty() || !outline.contains(local, 0.25f))
            continue;
        maskDrag.maskIndex = candidate;
        maskDrag.start = state;
        maskDrag.maskToScreen = state.toClip().andThen(t);
        maskDrag.mode = 4;
        if (candidate != index) {
            // The selected point is an index into the former mask's path and would name an
            // unrelated point in this one.
            selectedMaskPoint = -1;
            editor.setActiveMask(clipId, candidate);
        }
        editor.beginGesture("Move Mask");
        return true;
    }
    maskDrag = MaskDrag{};
    return false;
}

// Modes 1 to 3 move a point, its incoming and its outgoing handle, 4 moves the mask, 5 resizes it,
// and 6 pulls handles out of a point the pen has just placed. An active mask drag stays handled
// even if its clip is gone, so it does not turn into a clip drag.
bool ProgramMonitor::maskMouseDrag(const morvel::MouseEvent& e) {
    if (maskDrag.mode == 0)
        return false;
    const Clip* clip = editor.sequence.clip(maskDrag.clipId);
    if (clip == nullptr)
        return true;
    const std::int64_t f = editor.playhead - clip->start;
    const AffineTransform inverse = maskDrag.maskToScreen.inverted();
    const Point<float> q = inverse.transformPoint(e.position), q0 = inverse.transformPoint(maskDrag.press);
    const int mode = maskDrag.mode, index = maskDrag.maskIndex, point = maskDrag.pointIndex;
    if (mode <= 3 || mode == 6) {
        // Each event starts again from the path at the press, so movements do not add up and
        // coming back restores the old shape.
        MaskPath path = maskDrag.startPath;
        if (point < 0 || point >= int(path.vertices.size()) || !finitePoint(q) || !finitePoint(q0))
            return true;
        MaskVertex& v = path.vertices[std::size_t(point)];
        if (mode == 1) {
            // Moving by the difference to the press keeps the point from jumping when it was
            // caught a few units off its middle.
            v.x += q.x - q0.x;
            v.y += q.y - q0.y;
        } else {
            // A handle end goes to the pointer itself and is stored relative to its point. In mode
            // 6, movement under 3 units on screen counts as none, so a plain click leaves a
            // corner.
            Point<float> d{q.x - v.x, q.y - v.y};
            if (mode == 6 && distance(e.position, maskDrag.press) < kTangentDragStart)
                d = {};
            // Unless Alt is held, the other handle mirrors this one: (10, -4) gives (-10, 4). With
            // Alt it keeps its value from the press.
            const bool broken = e.mods.isAltDown();
            if (mode == 2) {
                v.inX = d.x;
                v.inY = d.y;
                if (!broken) {
                    v.outX = -d.x;
                    v.outY = -d.y;
                }
            } else {
                v.outX = d.x;
                v.outY = d.y;
                if (!broken) {
                    v.inX = -d.x;
                    v.inY = -d.y;
                }
            }
        }
        editor.updateGesture(writePath(maskDrag.clipId, index, path));
    } else if (mode == 4) {
        // The centre lies in the clip's coordinates, so the movement is measured there; the mask's
        // own turn and scale would bend its direction.
        const AffineTransform now = clipToScreen(*clip).inverted();
        const Point<float> a = now.transformPoint(e.position), b = now.transformPoint(maskDrag.press);
        editor.updateGesture(setMaskParams(maskDrag.clipId, index, f, MaskParam::centerX,
                                           std::round(maskDrag.start.centerX + (a.x - b.x)), MaskParam::centerY,
                                           std::round(maskDrag.start.centerY + (a.y - b.y))));
    } else if (mode == 5) {
        // The mask grows on both sides of its centre, so the size is twice the pointer's distance
        // from it: x = -60 gives a width of 120. A sign of 0 marks a handle in the middle of a
        // side, which keeps that dimension as it was at the press.
        const double w =
            maskDrag.sx != 0.0f ? std::max(std::round(2.0 * std::abs(q.x)), kMinMaskSize) : maskDrag.start.width;
        const double h =
            maskDrag.sy != 0.0f ? std::max(std::round(2.0 * std::abs(q.y)), kMinMaskSize) : maskDrag.start.height;
        editor.updateGesture(setMaskParams(maskDrag.clipId, index, f, MaskParam::width, w, MaskParam::height, h));
    }
    return true;
}

bool ProgramMonitor::maskMouseUp(const morvel::MouseEvent&) {
    if (maskDrag.mode == 0)
        return false;
    // Each nonzero mode was set along with a beginGesture, so there is one to end here. Returning
    // true stops videoMouseUp from ending it a second time.
    editor.endGesture();
    maskDrag = MaskDrag{};
    return true;
}

}  // namespace ardel
