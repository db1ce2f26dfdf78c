#pragma once
// The colour-grading inspector ("Dadaduz Ozare"): grades one video clip, the target, through
// five effect kinds it owns on that clip (Dadaduz Ozare, RGB Curves, Color Wheels, an input
// and a look LUT, Vignette), created on first edit and placed in the chain by fixed rules.
// Every change is a named Editor step or gesture; rows are rebuilt only when the target clip,
// a section, the look LUT or the stored automatic result changes.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/editor/Editor.h"
#include "app/render/colour/AutoGrade.h"
#include "framework/gui/Component.h"
#include "framework/system/File.h"
#include "framework/widgets/containers/Viewport.h"

namespace ardel {

// Registers the built-in LUT folder unless one is known (ARDEL_LUT_DIR or an earlier call):
// share/ardel/luts beside the folder that holds the executable, when it exists.
void locateBuiltinLuts(const morvel::File& executable = morvel::File::getSpecialLocation(morvel::File::executable));

class VovaravPanel : public morvel::Component, private Editor::Listener {
public:
    enum LutRole : int { Input = 1, Look = 2 };
    enum Phase : int { Begin = 0, Update = 1, End = 2, Once = 3 };
    enum AutoMode : int { Both = 0, Tone = 1, WhiteBalance = 2 };
    using Pairs = std::vector<std::pair<int, double>>;

    explicit VovaravPanel(Editor& editor);
    ~VovaravPanel() override;
    VovaravPanel(const VovaravPanel&) = delete;
    VovaravPanel& operator=(const VovaravPanel&) = delete;

    std::int32_t targetClip() const;
    // The parameter at the playhead of the target's effect of that type (its look LUT for the
    // LUT type); the fallback without one, past its parameters, or for a non-finite value.
    double paramValue(EffectType type, int index, double fallback) const;
    static Effect* panelLut(Clip& clip, LutRole role);
    static const Effect* panelLut(const Clip& clip, LutRole role);
    morvel::String lutPath(LutRole role) const;
    std::vector<float> curvesData() const;
    bool isBypassed() const;
    bool hasAutoResult() const;
    double autoAmount() const noexcept { return autoAmount_; }
    const std::optional<AutoGrade>& autoResult() const noexcept { return autoResult_; }
    morvel::Component* rowByLabel(const morvel::String& label) const;
    std::vector<morvel::String> rowLabels() const;
    static const std::vector<morvel::String>& lookNames();

    void setParam(EffectType type, int index, double value, Phase phase, const morvel::String& label);
    void setParam(EffectType type, const Pairs& pairs, Phase phase, const morvel::String& label);
    void setParams(EffectType type, const Pairs& pairs, const morvel::String& label);
    void setCurves(const std::vector<float>& data, Phase phase);
    void setBypassed(bool bypass);
    void setLut(LutRole role, const morvel::String& reference);
    void applyLook(int index);
    void autoCorrect(AutoMode mode);
    void applyAuto(double amount, Phase phase);

    void rebuild();
    void layoutRows();
    void resized() override;
    void paint(morvel::Graphics& g) override;

    // The process-wide collapsed flags of the sections, by title.
    static bool& collapsed(const morvel::String& title);
    // The sample frames of a clip for the automatic correction, ascending, without duplicates.
    static std::vector<std::int64_t> sampleFrames(std::int64_t start, std::int64_t length, std::int64_t playhead);

    class Row;
    class InfoRow;
    class SectionRow;
    class SubheadRow;
    class ButtonsRow;
    class IntensityRow;
    class LutRow;
    class SliderRow;
    class CurvesRow;
    class WheelsRow;

private:
    void sequenceChanged() override;
    void selectionChanged() override;
    void playheadMoved() override;
    void phased(const morvel::String& stepName, Phase phase, const Editor::Change& change);
    void addRow(std::unique_ptr<morvel::Component> row);
    void addSlider(const char* label, EffectType type, int index, double min, double max, double def, int decimals,
                   int track);
    void repaintRows();

    Editor& editor_;
    morvel::Viewport viewport_;
    morvel::Component content_;
    std::vector<std::unique_ptr<morvel::Component>> rows_;
    std::vector<std::unique_ptr<morvel::Component>> retired_;  // the last rebuild's rows, deleted when posted
    std::int32_t shownClipId_ = -1;
    std::int32_t autoClipId_ = 0;
    AutoMode autoMode_ = Both;
    std::optional<AutoGrade> autoResult_;
    double autoAmount_ = 100.0;
};

}  // namespace ardel
