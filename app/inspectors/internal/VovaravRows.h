/*
 * Declares the controls of a colour grading panel as components that share one base row, which
 * keeps a reference to its panel and reports a height. Text, section and button rows get their
 * behaviour from callbacks handed over at construction, while the slider, intensity, curve and
 * wheel rows handle the mouse themselves and keep drag state between press and release. Slider
 * tracks and wheel positions are computed from the current width instead of being stored, so one
 * set of formulas can serve both painting and hit tests after a resize.
 */
#pragma once
// The grading panel's rows. A row never changes the project: it reads through the panel and
// writes through the panel's edits with the phase that makes a drag one step. Distinct from
// the other inspectors' rows of the same names.
#include <functional>
#include <vector>

#include "app/inspectors/VovaravPanel.h"
#include "app/render/colour/ToneCurves.h"
#include "framework/widgets/menus/ComboBox.h"

namespace ardel {

class VovaravPanel::Row : public morvel::Component {
public:
    // The panel is held by reference and can't be rebound, so it must outlive the row.
    Row(VovaravPanel& panel, morvel::String label) : panel(panel), label(std::move(label)) {}
    // Rows that need another height override this; the 24 px default also fixes the press band of
    // a slider, which is measured from half the row's height.
    virtual int rowHeight() const { return 24; }
    VovaravPanel& panel;
    morvel::String label;
};

class VovaravPanel::InfoRow : public Row {
public:
    InfoRow(VovaravPanel& p, morvel::String label, std::function<morvel::String()> text)
        : Row(p, std::move(label)), text_(std::move(text)) {}
    void paint(morvel::Graphics& g) override;
    int rowHeight() const override { return 36; }

private:
    // A callback in place of a fixed string; whatever it captures by reference has to live as long
    // as the row.
    std::function<morvel::String()> text_;
};

class VovaravPanel::SectionRow : public Row {
public:
    SectionRow(VovaravPanel& p, morvel::String label, std::function<void()> reset, std::function<void()> toggle)
        : Row(p, std::move(label)), reset_(std::move(reset)), toggle_(std::move(toggle)) {}
    void mouseUp(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    int rowHeight() const override { return 28; }

private:
    std::function<void()> reset_, toggle_;
};

class VovaravPanel::SubheadRow : public Row {
public:
    using Row::Row;
    void paint(morvel::Graphics& g) override;
    int rowHeight() const override { return 20; }
};

class VovaravPanel::ButtonsRow : public Row {
public:
    struct B {
        morvel::String label;
        std::function<void()> action;
        std::function<bool()> active;
    };
    // A column count of zero or less becomes 1, so code that divides by columns_ never meets zero.
    ButtonsRow(VovaravPanel& p, morvel::String label, std::vector<B> buttons, int columns)
        : Row(p, std::move(label)), buttons(std::move(buttons)), columns_(std::max(columns, 1)) {}
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    int rowHeight() const override;
    morvel::Rectangle<float> buttonBounds(int i) const;

    std::vector<B> buttons;

private:
    int indexAt(morvel::Point<float> p) const;
    int columns_;
    int pressed_ = -1;
};

// The geometry that the slider and the intensity row share.
struct SliderGeometry {
    static constexpr float kTrackX = 104.0f;
    // 104 px before the track and 58 px after it make up the 162; a row narrower than 172 px still
    // gets a 10 px track.
    static float track(float w) { return std::max(w - 162.0f, 10.0f); }
    // Maps linearly without clamping, so a value outside min..max lands off the track, and max
    // must differ from min. With w = 362 the track is 200 px, and 25 in 0..100 gives 104 + 0.25 *
    // 200 = 154.
    static float xOf(double v, double min, double max, float w) {
        return kTrackX + float((v - min) / (max - min)) * track(w);
    }
    // Whether a press jumps the value: on the track band, more than 8 px from the thumb.
    static bool jumps(morvel::Point<float> p, float thumbX, float w, float h) {
        // The band is 21 px high around the middle: in a 24 px row, y from 1.5 up to but not
        // including 22.5. A press exactly 8 px from the thumb does not jump.
        return std::abs(p.x - thumbX) > 8.0f && p.x >= kTrackX && p.x < kTrackX + track(w) && p.y >= h / 2 - 10.5f &&
               p.y < h / 2 + 10.5f;
    }
};

class VovaravPanel::IntensityRow : public Row {
public:
    using Row::Row;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;

private:
    bool dragging_ = false;
    double startValue_ = 0.0;
    float downX_ = 0.0f;
};

class VovaravPanel::LutRow : public Row {
public:
    LutRow(VovaravPanel& p, morvel::String label, LutRole role);
    void paint(morvel::Graphics& g) override;
    void resized() override;
    void fill();
    // The user's pick, by item id.
    void picked(int id);
    // Refers to the row's own string, so copy it if it must survive a later change or the row
    // itself.
    const morvel::String& shownReference() const noexcept { return shown_; }

    morvel::ComboBox chooser;

private:
    LutRole role_;
    std::vector<morvel::String> references_;
    morvel::String shown_;
};

class VovaravPanel::SliderRow : public Row {
public:
    // Unscoped with an int base, so a value converts implicitly to the int in Spec::track.
    enum Track : int { plain = 0, temperature = 1, tint = 2, hue = 3, saturation = 4 };
    struct Spec {
        EffectType type;
        int index;
        double min, max, def;
        int decimals;
        int track;
    };
    SliderRow(VovaravPanel& p, morvel::String label, Spec spec) : Row(p, std::move(label)), s_(spec) {}
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    const Spec& spec() const noexcept { return s_; }

private:
    double value() const;
    Spec s_;
    double startValue_ = 0.0;
    float downX_ = 0.0f;
    bool dragging_ = false;
};

class VovaravPanel::CurvesRow : public Row {
public:
    using Row::Row;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    int rowHeight() const override;
    int pointAt(morvel::Point<float> p) const;
    int channel() const noexcept { return channel_; }

    // The x a dragged inner point takes: clamped to 0..1, then to [previous + 0.01, next -
    // 0.01]; an empty interval keeps the point where it is.
    static float innerX(float wanted, float previous, float next, float current);
    // Whether a new point at x lies within 0.01 of an existing one.
    static bool tooClose(const std::vector<CurvePoint>& points, float x);

private:
    float side() const;
    float left() const { return (float(getWidth()) - side()) / 2; }
    // The result is a mutable reference, so the caller's set must stay alive while it is used.
    std::vector<CurvePoint>& points(CurveSet& set) const;
    int channel_ = 0;
    int dragged_ = -1;
};

class VovaravPanel::WheelsRow : public Row {
public:
    using Row::Row;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    int rowHeight() const override;
    void setWheel(int wheel, Phase phase, morvel::Point<float> p);

    // Three wheels share the width left after 44 px of gaps, clamped to 56..110: a width of 344
    // gives 100. Before the row has a width the result is 56.
    float diameter() const { return std::min(std::max((float(getWidth()) - 44.0f) / 3.0f, 56.0f), 110.0f); }
    float wheelLeft(int i) const {
        // Four equal gaps surround the three wheels. At width 344 the gap is 11 and the wheels
        // start at 11, 122 and 233; above width 374 the diameter stays at 110 and only the gaps
        // grow.
        const float d = diameter(), gap = (float(getWidth()) - 3 * d) / 4;
        return gap + float(i) * (d + gap);
    }
    // The 22 px offset keeps a strip free above the disc, whose top edge is therefore at y = 22.
    morvel::Point<float> centre(int i) const { return {wheelLeft(i) + diameter() / 2, diameter() / 2 + 22}; }
    // The wheel's hue (degrees, 0..360) and amount (0..100) for a point, from its centre.
    static std::pair<double, double> hueAndAmount(float dx, float dy, float radius);

private:
    void paintDisc(morvel::Graphics& g, morvel::Point<float> c, float radius);
    // Starts 4 px below the disc's bottom edge at diameter() + 22 and reaches 2 px past it on both
    // sides. A diameter of 100 gives y 126 to 146.
    morvel::Rectangle<float> levelHit(int i) const { return {wheelLeft(i) - 2, diameter() + 26, diameter() + 4, 20}; }
    int wheel_ = -1;
    int level_ = -1;
    double levelStart_ = 0.0;
    float downX_ = 0.0f;
    // The disc, painted once per diameter.
    morvel::Image disc_;
    // Starts at -1, which diameter() can never return, so the first comparison finds no matching
    // disc. It has to change together with disc_, or an image of the wrong size would be reused.
    float discDiameter_ = -1.0f;
};

}  // namespace ardel
