#pragma once
// The rows of the effect controls panel, nested in it: the Row protocol with the lane
// background, the parameter rows with their keyframe lane and the effect, curve, wheel, LUT
// and mask rows. Only the panel's own sources include this.
#include <functional>
#include <limits>
#include <memory>

#include "app/inspectors/EffectControlsPanel.h"
#include "app/model/values/EffectDefs.h"
#include "app/render/colour/ToneCurves.h"
#include "app/ui/FlatButton.h"
#include "app/ui/IconButton.h"
#include "app/ui/ValueField.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "framework/widgets/text/TextEditor.h"

namespace ardel {

class EffectControlsPanel::Row : public morvel::Component {
public:
    explicit Row(EffectControlsPanel& owner) : panel(owner) {}

    virtual void refresh() {}
    virtual int rowHeight() const { return 24; }
    virtual bool header() const { return false; }

    EffectControlsPanel& panel;
    bool alternate = false;

protected:
    // The lane's background and playhead line right of the split.
    void paintTimelineBg(morvel::Graphics& g) const;
    // The effect at the index of the shown clip, or null.
    const Effect* effectAt(int index) const;
    // Runs the action after the current event when the panel still exists: for edits that
    // rebuild the rows, so that no row is deleted inside its own handler.
    void postEdit(std::function<void(Editor&)> action) const;
    // Runs the change on the effect when the clip and index still resolve in `s`.
    static void onEffect(Sequence& s, std::int32_t clipId, int index, const std::function<void(Effect&)>& change);
};

// A colour swatch; a click opens a colour selector whose every change it reports.
class EffectControlsPanel::ColourButton : public morvel::Component {
public:
    std::uint32_t colour = 0xffffffff;
    std::function<void(std::uint32_t)> onChange;

    void paint(morvel::Graphics& g) override;
    void mouseUp(const morvel::MouseEvent& e) override;
};

class EffectControlsPanel::ParamRow : public Row {
public:
    ParamRow(EffectControlsPanel& owner, int effectIndex, int paramIndex);

    void refresh() override;
    int rowHeight() const override { return 38; }
    void paint(morvel::Graphics& g) override;
    void resized() override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;

    std::pair<double, double> sliderRange() const;
    void setFromSlider(double v);
    void jump(int direction);
    void showKeyMenu(std::int64_t frame);
    // The keyframe's menu (empty without that keyframe); its actions need no row.
    morvel::PopupMenu keyMenu(std::int64_t frame) const;
    // The lane curve of an animated parameter: a point every 2 px from the split, y unclamped;
    // only the points from fromX (down to the grid) to before toX.
    std::vector<morvel::Point<float>> curvePoints(int fromX = 0, int toX = std::numeric_limits<int>::max()) const;
    // The slider's track length and a value's x on it.
    float trackWidth() const;
    float sliderX(double v) const;

    const int effectIndex, paramIndex;
    IconButton stopwatchButton, prevKeyButton, keyButton, nextKeyButton, resetButton;
    ValueField valueField;

private:
    const Param* param() const;
    const ParamDef* def() const;
    void changeParam(Sequence& s, const std::function<void(Param&)>& change) const;
    void editParam(const char* name, std::function<void(Param&)> change);
    int valueColumn() const;

    std::int64_t gestureFrame_ = 0;
    bool sliderDragging_ = false;
    double sliderStartValue_ = 0.0;
    bool keyDragging_ = false;
    std::int64_t keyDragFrom_ = 0, keyDragTo_ = 0;
};

class EffectControlsPanel::ChoiceParamRow : public Row {
public:
    ChoiceParamRow(EffectControlsPanel& owner, int effectIndex, int paramIndex);

    void refresh() override;
    void paint(morvel::Graphics& g) override;
    void resized() override;
    void set(double x);

    const int effectIndex, paramIndex;
    morvel::ComboBox choiceBox;
    ColourButton colourButton;

private:
    bool choices_ = false;
    int choiceCount_ = 0;
};

class EffectControlsPanel::InfoRow : public Row {
public:
    InfoRow(EffectControlsPanel& owner, morvel::String text, std::function<void()> onClick = {})
        : Row(owner), text(std::move(text)), onClick(std::move(onClick)) {}
    // A note that follows the model (the stabiliser's status): read again at every refresh.
    InfoRow(EffectControlsPanel& owner, std::function<morvel::String()> source)
        : Row(owner), source(std::move(source)) {}

    void refresh() override;
    void paint(morvel::Graphics& g) override;
    void mouseUp(const morvel::MouseEvent&) override {
        if (onClick)
            onClick();
    }

    morvel::String text;
    const std::function<void()> onClick;
    const std::function<morvel::String()> source;
};

class EffectControlsPanel::SectionRow : public Row {
public:
    SectionRow(EffectControlsPanel& owner, morvel::String label) : Row(owner), label(std::move(label)) {}

    bool header() const override { return true; }
    void paint(morvel::Graphics& g) override;

    const morvel::String label;
};

class EffectControlsPanel::EffectHeaderRow : public Row {
public:
    EffectHeaderRow(EffectControlsPanel& owner, int effectIndex, bool* collapsed);

    bool header() const override { return true; }
    void paint(morvel::Graphics& g) override;
    void resized() override;
    void mouseDown(const morvel::MouseEvent& e) override;

    // The context menu of an effect that is not built in (empty for Motion, Opacity, Volume).
    morvel::PopupMenu menu() const;

    const int effectIndex;
    bool* const collapsed;
    IconButton resetButton;
};

class EffectControlsPanel::CurvesRow : public Row {
public:
    CurvesRow(EffectControlsPanel& owner, int effectIndex) : Row(owner), effectIndex(effectIndex) {}

    int rowHeight() const override { return 232; }
    void refresh() override { repaint(); }
    void paint(morvel::Graphics& g) override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;

    // The graph's side, 40 .. 200.
    float graphSide() const;
    CurveSet curves() const;
    int pointNear(morvel::Point<float> p) const;
    void store(const CurveSet& set);

    const int effectIndex;
    int channel = 0;

private:
    std::vector<CurvePoint>& shown(CurveSet& set) const;
    int dragged_ = -1;
};

class EffectControlsPanel::WheelsRow : public Row {
public:
    WheelsRow(EffectControlsPanel& owner, int effectIndex) : Row(owner), effectIndex(effectIndex) {}

    int rowHeight() const override { return 128; }
    void refresh() override { repaint(); }
    void paint(morvel::Graphics& g) override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;

    // The wheels' side d; pucks and presses only while the radius exceeds 6.
    float wheelSide() const;
    bool usable() const { return wheelSide() / 2.0f > 6.0f; }
    morvel::Point<float> centre(int wheel) const;
    int wheelAt(morvel::Point<float> p) const;
    void setFrom(morvel::Point<float> p, bool reset);

    const int effectIndex;

private:
    int dragged_ = -1;
    std::int64_t dragFrame_ = 0;
};

class EffectControlsPanel::LutRow : public Row {
public:
    LutRow(EffectControlsPanel& owner, int effectIndex);

    int rowHeight() const override { return 30; }
    void refresh() override { repaint(); }
    void paint(morvel::Graphics& g) override;
    void resized() override;
    // The shown text and whether it reports an error.
    std::pair<morvel::String, bool> statusText() const;
    void setPath(const morvel::String& path);
    void browse();
    void none() { setPath({}); }

    const int effectIndex;
    FlatButton browseButton, noneButton;
};

class EffectControlsPanel::MaskToolsRow : public Row {
public:
    MaskToolsRow(EffectControlsPanel& owner, int target);

    void paint(morvel::Graphics& g) override;
    void resized() override;

    const int target;
    IconButton ellipseButton, polygonButton, penButton;
};

class EffectControlsPanel::MaskTrackRow : public Row {
public:
    MaskTrackRow(EffectControlsPanel& owner, int effectIndex);

    void refresh() override;
    void paint(morvel::Graphics& g) override;
    void resized() override;

    const int effectIndex;
    IconButton backwardButton, forwardButton;
    FlatButton stopButton;
};

// A stack of labelled lines of small widgets, each wired to a named change of the clip.
class EffectControlsPanel::FormRow : public Row {
public:
    FormRow(EffectControlsPanel& owner, int firstLineY = 0) : Row(owner), top(firstLineY) {}

    int rowHeight() const override { return top + 26 * int(lines.size()) + 8; }
    void paint(morvel::Graphics& g) override;
    void resized() override;

    using ClipChange = std::function<void(Clip&)>;
    void line(const char* label, std::vector<std::pair<morvel::Component*, int>> widgets);
    IconButton& toggle(theme::Icon icon, const char* name, ClipChange change);
    ValueField& number(double min, double max, double step, int decimals, const char* name,
                       std::function<void(Clip&, double)> change, const char* suffix = "");
    ColourButton& colour(const char* name, std::function<void(Clip&, std::uint32_t)> change);
    void apply(const char* name, ClipChange change);

    struct Line {
        const char* label;
        std::vector<std::pair<morvel::Component*, int>> widgets;
    };
    std::vector<Line> lines;
    std::vector<std::unique_ptr<morvel::Component>> owned;
    const int top;
};

class EffectControlsPanel::TransitionRow : public FormRow {
public:
    explicit TransitionRow(EffectControlsPanel& owner);

    void refresh() override;
    void paint(morvel::Graphics& g) override;
    // The alignment's text, empty without a selected transition.
    const char* alignment() const;

    morvel::ComboBox typeBox;
    std::vector<TransitionType> offered;
    ValueField durationField;
    FlatButton removeButton;
};

class EffectControlsPanel::TextRow : public FormRow {
public:
    explicit TextRow(EffectControlsPanel& owner);

    void refresh() override;
    void resized() override;

    morvel::TextEditor textBox;
    morvel::ComboBox fontBox;
    std::vector<morvel::String> families;
    IconButton *bold, *italic, *left, *centre, *right, *shadow, *background;
    ValueField *size, *leading, *stroke, *shadowDistance, *shadowAngle, *shadowBlur;
    ColourButton *fill, *strokeColour, *shadowColour, *backgroundColour;
};

class EffectControlsPanel::ShapeRow : public FormRow {
public:
    explicit ShapeRow(EffectControlsPanel& owner);

    void refresh() override;

    morvel::ComboBox typeBox;
    ValueField *width, *height, *corner, *stroke;
    IconButton* filled;
    ColourButton *fill, *strokeColour;
};

class EffectControlsPanel::AnimationRow : public Row {
public:
    explicit AnimationRow(EffectControlsPanel& owner);

    int rowHeight() const override { return 30; }
    void paint(morvel::Graphics& g) override;
    void resized() override { presetBox.setBounds(96, 4, 190, 22); }

    morvel::ComboBox presetBox;
};

}  // namespace ardel
