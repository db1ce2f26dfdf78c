// The gestures on the program monitor's picture for every tool but the pen: selecting and
// moving a clip, scaling and rotating it by its handles, the type tool's title, the rectangle
// and ellipse shapes, and the multicam angle pick. The mask layer is offered every event first.
#include <cmath>
#include <numbers>

#include "app/model/values/EffectParams.h"
#include "app/monitors/ProgramMonitor.h"
#include "app/render/PoolMedia.h"
#include "app/render/cpu/Compositor.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {

namespace {

using morvel::Point;

// These two reaches are measured in screen units like the mouse position, so the grab areas keep
// their size at any picture zoom.
constexpr float kHandleReach = 7.0f;
constexpr float kRotateReach = 22.0f;
// Compared with the drawn box after multiplying by the display scale, so it is a size on screen
// and not in sequence pixels.
constexpr float kMinDefaultShape = 4.0f;

float distance(Point<float> a, Point<float> b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Sets Motion parameters of the clip at the clip-relative frame, in whatever sequence the
// change is applied to; a clip that is gone or a value that is not finite changes nothing.
Editor::Change setMotion(std::int32_t clipId, std::int64_t frame, std::vector<std::pair<std::size_t, double>> values) {
    return [clipId, frame, values = std::move(values)](Sequence& s) {
        Clip* clip = s.clip(clipId);
        Effect* motion = clip != nullptr ? clip->findEffect(EffectType::motion) : nullptr;
        if (motion == nullptr)
            return;
        for (const auto& [index, value] : values)
            if (index < motion->params.size() && std::isfinite(value))
                motion->params[index].set(frame, value);
    };
}

// The fallback covers a missing Motion effect, a parameter index out of range and a value that is
// not finite, so a drag starts from a usable number.
double motionValue(const Clip& clip, std::size_t index, std::int64_t frame, double fallback) {
    const Effect* motion = clip.findEffect(EffectType::motion);
    if (motion == nullptr || index >= motion->params.size())
        return fallback;
    const double value = motion->params[index].at(frame);
    return std::isfinite(value) ? value : fallback;
}

}  // namespace

void ProgramMonitor::refreshOverlay() {
    updateOverlay(false);
    repaint();
}

// Walks the video tracks from last to first and returns the first hit, so the last track wins
// where pictures overlap. Muted tracks and disabled clips are passed over, which lets a press
// reach a clip below them.
const Clip* ProgramMonitor::clipUnder(Point<float> screen) {
    const Point<float> p = toSequence(screen);
    PoolMedia media(editor.mediaPool);
    for (auto track = editor.sequence.video.rbegin(); track != editor.sequence.video.rend(); ++track) {
        if (track->muted)
            continue;
        const Clip* clip = track->clipAt(editor.playhead);
        if (clip != nullptr && clip->enabled &&
            Compositor::clipFrame(editor.sequence, *clip, media, editor.playhead).contains(p.x, p.y))
            return clip;
    }
    return nullptr;
}

void ProgramMonitor::videoMouseDown(const morvel::MouseEvent& e) {
    drag.mode = 0;
    if (maskMouseDown(e)) {
        refreshOverlay();
        return;
    }
    const Tool tool = editor.tool;
    if (tool == Tool::pen)
        return;
    const Point<float> press = e.position;
    const Point<float> p = toSequence(press);
    // The type and shape tools skip the handles, so a press on a handle of the selected clip still
    // starts a new title or shape.
    if (const SelectionHandles handles = selectionHandles();
        handles.valid && tool != Tool::type && tool != Tool::rectangle && tool != Tool::ellipse) {
        int scaleHandle = -1, rotateCorner = -1;
        for (int i = 0; i < 8 && scaleHandle < 0; ++i)
            if (distance(press, handles.points[i]) <= kHandleReach)
                scaleHandle = i;
        // Points 0 to 3 also have a rotation ring, from just over 7 to 22 units away. Points 4 to
        // 7 can scale the clip but not turn it.
        for (int i = 0; i < 4 && rotateCorner < 0; ++i)
            if (const float d = distance(press, handles.points[i]); d > kHandleReach && d <= kRotateReach)
                rotateCorner = i;
        const Clip* clip = editor.primarySelectedClip();
        PoolMedia media(editor.mediaPool);
        const bool inside = Compositor::clipFrame(editor.sequence, *clip, media, editor.playhead).contains(p.x, p.y);
        // Scaling works on either side of the picture's edge, rotation just outside it. A press 15
        // units from a corner but inside the picture falls through to selecting and moving.
        if (scaleHandle >= 0 || (rotateCorner >= 0 && !inside)) {
            const int grabbed = scaleHandle >= 0 ? scaleHandle : rotateCorner;
            const std::int64_t f = editor.playhead - clip->start;
            drag.clipId = clip->id;
            drag.pivot = handles.pivot;
            // The values at the press are kept, and each drag event computes from them again, so
            // rounding does not build up over a long drag.
            drag.offset = {press.x - handles.pivot.x, press.y - handles.pivot.y};
            drag.scale = motionValue(*clip, MotionParam::scale, f, 100.0);
            drag.rotation = motionValue(*clip, MotionParam::rotation, f, 0.0);
            drag.edge = scaleHandle >= 4;
            const Point<float> toHandle{handles.points[grabbed].x - handles.pivot.x,
                                        handles.points[grabbed].y - handles.pivot.y};
            // The floor of 0.001 avoids a division by zero when the handle lies on the pivot.
            const float length = std::max(std::hypot(toHandle.x, toHandle.y), 0.001f);
            drag.axis = {toHandle.x / length, toHandle.y / length};
            // Mode 2 scales and 3 rotates; mode 1, set at the end of this method, moves the clip.
            drag.mode = scaleHandle >= 0 ? 2 : 3;
            editor.beginGesture(scaleHandle >= 0 ? "Scale" : "Rotation");
            return;
        }
    }
    if (multicamActive()) {
        const Clip* multicam = editor.multicamClipAtPlayhead();
        const Sequence* nested = multicam != nullptr ? editor.findSequence(multicam->sequence) : nullptr;
        // Each video track of the nested sequence is one angle tile. Without a nested sequence
        // there are none, and the press is still used up here, so it cannot change the selection.
        const int n = nested != nullptr ? int(nested->video.size()) : 0;
        for (int i = 0; i < n; ++i)
            if (angleTile(imageRect(), n, i).contains(press)) {
                editor.switchAngle(i);
                break;
            }
        return;
    }
    if (tool == Tool::type) {
        // The title's position is counted from the middle of the sequence: in a 1920 wide sequence
        // a press at x = 1200 gives 240.
        editor.newTitle(editor.playhead, double(p.x) - editor.sequence.width / 2.0,
                        double(p.y) - editor.sequence.height / 2.0);
        editor.setTool(Tool::selection);
        return;
    }
    if (tool == Tool::rectangle || tool == Tool::ellipse) {
        drag.drawingShape = true;
        // Both corners start at the press, so a click without a drag leaves an empty box, which
        // videoMouseUp replaces with a default size.
        drag.shapeStart = drag.shapeCurrent = p;
        drag.square = e.mods.isShiftDown();
        drag.fromCentre = e.mods.isAltDown();
        return;
    }
    const Clip* clip = clipUnder(press);
    if (clip == nullptr) {
        editor.clearSelection();
        return;
    }
    const std::int32_t id = clip->id;
    // An already selected clip only becomes the primary one: added again, the selection stays.
    editor.select({id}, editor.selection.count(id) != 0);
    // The clip is looked up again by its id after the selection has changed, and the drag does not
    // start if it is gone.
    clip = editor.sequence.clip(id);
    if (clip == nullptr)
        return;
    const std::int64_t f = editor.playhead - clip->start;
    drag.clipId = id;
    drag.positionX = motionValue(*clip, MotionParam::positionX, f, 0.0);
    drag.positionY = motionValue(*clip, MotionParam::positionY, f, 0.0);
    drag.mode = 1;
    editor.beginGesture("Move Position");
}

void ProgramMonitor::videoMouseDrag(const morvel::MouseEvent& e) {
    if (maskMouseDrag(e)) {
        refreshOverlay();
        return;
    }
    if (drag.drawingShape) {
        drag.shapeCurrent = toSequence(e.position);
        drag.square = e.mods.isShiftDown();
        drag.fromCentre = e.mods.isAltDown();
        refreshOverlay();
        return;
    }
    // A clip id of 0 means that no clip gesture is running, for example after a multicam pick or a
    // press on empty space.
    if (drag.clipId == 0)
        return;
    const Clip* clip = editor.sequence.clip(drag.clipId);
    if (clip == nullptr)
        return;
    const std::int64_t f = editor.playhead - clip->start;
    const Point<float> v{e.position.x - drag.pivot.x, e.position.y - drag.pivot.y};
    const Point<float> u = drag.offset;
    if (drag.mode == 2) {
        double factor = 1.0;
        // An edge handle uses the projections onto the axis, so sideways movement has no effect; a
        // corner uses the plain distances from the pivot. If the press was 100 along the axis and
        // the pointer is now at 150, the factor is 1.5 and a scale of 80 becomes 120. A press
        // almost on the pivot keeps the factor at 1.
        if (drag.edge) {
            const double r = double(u.x) * drag.axis.x + double(u.y) * drag.axis.y;
            if (std::abs(r) > 0.001)
                factor = (double(v.x) * drag.axis.x + double(v.y) * drag.axis.y) / r;
        } else if (const double ul = std::hypot(u.x, u.y); ul > 0.001) {
            factor = std::hypot(v.x, v.y) / ul;
        }
        // Rounded to one decimal and held between 1 and 1000, so dragging an edge past the pivot,
        // where the factor turns negative, stops at 1.
        const double value = std::clamp(std::round(factor * drag.scale * 10.0) / 10.0, 1.0, 1000.0);
        editor.updateGesture(setMotion(drag.clipId, f, {{MotionParam::scale, value}}));
    } else if (drag.mode == 3) {
        // The angle jumps where atan2 changes sign: from 170 to -170 degrees the difference is
        // -340, which the next step turns into 20.
        double delta = (std::atan2(v.y, v.x) - std::atan2(u.y, u.x)) * 180.0 / std::numbers::pi;
        delta = std::remainder(delta, 360.0);  // the same as stepping by 360 into -180..180
        double value = drag.rotation + delta;
        // Shift snaps the resulting angle and not the movement: a clip at 10 degrees turned by 10
        // goes to 15.
        value = e.mods.isShiftDown() ? std::round(value / 15.0) * 15.0 : std::round(value * 10.0) / 10.0;
        editor.updateGesture(setMotion(drag.clipId, f, {{MotionParam::rotation, value}}));
    } else {
        const float k = std::max(displayScale(), 1e-6f);
        // Whole screen units are divided by the display scale to get sequence pixels: at a scale
        // of 0.5, a movement of 10.7 counts as 10 and moves the clip by 20. The lower limit avoids
        // a division by zero.
        const double dx = std::trunc(e.position.x - e.mouseDownPosition.x) / k;
        const double dy = std::trunc(e.position.y - e.mouseDownPosition.y) / k;
        editor.updateGesture(setMotion(drag.clipId, f,
                                       {{MotionParam::positionX, std::round(drag.positionX + dx)},
                                        {MotionParam::positionY, std::round(drag.positionY + dy)}}));
    }
}

void ProgramMonitor::videoMouseUp(const morvel::MouseEvent& e) {
    if (maskMouseUp(e)) {
        refreshOverlay();
        return;
    }
    if (drag.drawingShape) {
        drag.drawingShape = false;
        // The tool must be read before setTool switches to the selection tool below.
        const bool ellipse = editor.tool == Tool::ellipse;
        morvel::Rectangle<double> box = drawnShapeBox();
        const double k = displayScale();
        // Both sides must be tiny for the default to apply, so a long thin shape is kept as drawn.
        // In a 1920 by 1080 sequence the default rectangle is 480 by 194.4 and the default ellipse
        // a circle 480 wide, both centred on the press.
        if (box.width * k < kMinDefaultShape && box.height * k < kMinDefaultShape) {
            const double w = editor.sequence.width * 0.25;
            const double h = ellipse ? w : editor.sequence.height * 0.18;
            box = {drag.shapeStart.x - w / 2, drag.shapeStart.y - h / 2, w, h};
        }
        editor.newShape(ellipse ? ShapeType::ellipse : ShapeType::rectangle, -1, box);
        editor.setTool(Tool::selection);
        refreshOverlay();
        return;
    }
    // The press sets the clip id together with beginGesture, so a nonzero id means there is a
    // gesture to end.
    if (drag.clipId != 0)
        editor.endGesture();
    drag.clipId = 0;
    drag.mode = 0;
}

}  // namespace ardel
