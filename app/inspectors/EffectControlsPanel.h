#pragma once
// The inspector of the selected clip or transition: a scrolling column of rows (a heading per
// media kind, a header per effect, a row per parameter and the special rows of curves, wheels,
// LUTs and masks) with a keyframe lane right of a movable split. Rows edit only through the
// Editor (named steps, drags as gestures); the panel rebuilds them when the structure key
// changes and otherwise refreshes their values.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/Editor.h"
#include "framework/gui/Component.h"
#include "framework/widgets/containers/Viewport.h"

namespace ardel {

class EffectControlsPanel : public morvel::Component, private Editor::Listener {
public:
    // The rows, private to this panel; the grading panels keep rows of the same names.
    class Row;
    class ColourButton;
    class ParamRow;
    class ChoiceParamRow;
    class InfoRow;
    class SectionRow;
    class EffectHeaderRow;
    class CurvesRow;
    class WheelsRow;
    class LutRow;
    class MaskToolsRow;
    class MaskTrackRow;
    class FormRow;
    class TransitionRow;
    class TextRow;
    class ShapeRow;
    class AnimationRow;

    explicit EffectControlsPanel(Editor& editor);
    ~EffectControlsPanel() override;
    EffectControlsPanel(const EffectControlsPanel&) = delete;
    EffectControlsPanel& operator=(const EffectControlsPanel&) = delete;

    Editor& editor;

    std::int32_t shownClip() const noexcept { return clipId_; }
    float splitRatio() const noexcept { return splitRatio_; }
    // The width of the viewport's visible area (without the scroll bar).
    int visibleWidth() const;
    // The controls column's width; the whole visible width at 520 or less (no lane).
    int splitX() const;
    void setSplitRatio(float ratio);
    // The playhead relative to the shown clip's start; 0 without the clip.
    std::int64_t relPlayhead() const;
    // The lane x of a clip-relative frame, and the frame at a lane x (not clamped to the clip).
    float keyX(std::int64_t frame) const;
    std::int64_t relAtX(float x) const;
    // The same mapping taken once, for a paint that maps a frame per key or per pixel.
    struct LaneMap {
        int split = 0, lane = 0;
        std::int64_t length = 0;
        bool mapped = false;  // the clip exists and the lane is wider than 16 px
        float keyX(std::int64_t frame) const;
        std::int64_t relAtX(float x) const;
    };
    LaneMap laneMap() const;
    // The shown clip in the active sequence, or null.
    const Clip* clip() const;

    void rebuild();
    void rebuildAsync();
    std::string makeStructureKey() const;
    void refreshValues();

    const std::vector<std::unique_ptr<morvel::Component>>& rows() const noexcept { return rows_; }
    morvel::Viewport& viewport() noexcept { return viewport_; }

    // Process-wide collapse flags by effect name.
    static std::map<std::string, bool>& collapsedEffects();

    void paint(morvel::Graphics& g) override;
    void resized() override;

private:
    class StripedContent;
    class Splitter;

    void sequenceChanged() override;
    void selectionChanged() override { rebuild(); }
    void playheadMoved() override { refreshValues(); }

    // Clamps as setSplitRatio does, then lays everything out again.
    void applyRatio(float ratio);
    void addRow(std::unique_ptr<Row> row, bool refreshFirst);
    void buildClipRows(const Clip& c);
    void pickMatteColour();
    morvel::String stabiliserStatus(int effectIndex) const;

    std::int32_t clipId_ = 0;
    float splitRatio_ = 0.58f;
    std::string structureKey_;
    std::unique_ptr<StripedContent> content_;
    morvel::Viewport viewport_;
    std::unique_ptr<Splitter> splitter_;
    std::vector<std::unique_ptr<morvel::Component>> rows_;
};

}  // namespace ardel
