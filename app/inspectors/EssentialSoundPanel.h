#pragma once
// The "Zezedazad Odido" inspector for the selected audio clips: the audio type buttons, then
// for a typed selection its loudness target, the Dialogue repair and clarity sliders or the
// Music ducking controls, and the clip volume. Every change goes through the Editor's sound
// operations (drags as gestures); the rows are rebuilt only when the kind of selection changes.
#include <memory>
#include <optional>
#include <vector>

#include "app/audio/SoundControls.h"
#include "app/editor/Editor.h"
#include "framework/gui/Component.h"
#include "framework/widgets/containers/Viewport.h"

namespace ardel {

class EssentialSoundPanel : public morvel::Component, public Editor::Listener {
public:
    explicit EssentialSoundPanel(Editor& editor);
    ~EssentialSoundPanel() override;
    EssentialSoundPanel(const EssentialSoundPanel&) = delete;
    EssentialSoundPanel& operator=(const EssentialSoundPanel&) = delete;

    void rebuild();
    void layoutRows();
    void autoMatch();
    void generateDucking();

    // The first row with that label, or the first button grid holding a button of that label.
    morvel::Component* rowByLabel(const morvel::String& label) const;
    const std::vector<AudioRole>& duckingTriggers() const noexcept { return duckAgainst_; }
    const sound::DuckOptions& duckingOptions() const noexcept { return duckOptions_; }
    const morvel::String& status() const noexcept { return statusMessage_; }
    // The rows' labels, top to bottom.
    std::vector<morvel::String> rowLabels() const;

    // The "Level" readout: "-inf dB" at -59.9 and below, else "{:+.1f} dB".
    static morvel::String levelText(double db);
    // The ducking readouts: "{:.0f} ms" of the fade's seconds, "-{:.1f} dB" of the reduction.
    static morvel::String fadeText(double seconds);
    static morvel::String reduceText(double db);
    // The first selected audio clip's Volume level at the playhead; 0 without one.
    double clipVolume() const;
    void setClipVolume(double db);

    void resized() override;
    void paint(morvel::Graphics& g) override;
    void sequenceChanged() override;
    void selectionChanged() override;

    class Row;

private:
    struct TypeState {
        std::optional<AudioRole> role;  // the common type; none when mixed or nothing selected
        bool hasClips = false;
    };
    TypeState readTypeState() const;
    void addRow(std::unique_ptr<morvel::Component> row);
    void addControlSlider(sound::Control control);

    Editor& editor_;
    std::vector<AudioRole> duckAgainst_{AudioRole::dialogue};
    sound::DuckOptions duckOptions_{6.0, 18.0, 0.8};
    morvel::String statusMessage_;
    morvel::Viewport viewport_;
    morvel::Component content_;
    std::vector<std::unique_ptr<morvel::Component>> rows_;
    std::vector<std::unique_ptr<morvel::Component>> retired_;  // the last rebuild's rows, deleted when posted
    TypeState recorded_;
    bool recordedAny_ = false;
};

}  // namespace ardel
