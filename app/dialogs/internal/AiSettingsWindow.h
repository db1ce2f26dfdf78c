#pragma once
// The assistant's settings window: provider cards, the connection of the chosen provider and
// the notes on "Assistant"; voice-over, pictures, video and the spending limits on "Content
// Generation". It edits copies; only Save writes "ai.json".
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "app/ai/AiSettings.h"
#include "app/ai/Generation.h"
#include "app/ui/FlatButton.h"
#include "framework/gui/Component.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/text/TextEditor.h"

namespace ardel {

class AiSettingsWindow : public morvel::Component {
public:
    // Every character of a key box shows as this bullet.
    static constexpr char32_t kKeyBullet = 0x2022;

    struct PerProvider {
        morvel::TextEditor apiKey{{}, kKeyBullet};
        morvel::TextEditor cliPath, extraArgs, cloudProject;
        morvel::ComboBox model;
    };
    struct Label {
        morvel::String text;
        morvel::Rectangle<float> box;
        bool heading = false;
        bool hint = false;
    };

    AiSettingsWindow(std::function<void()> saved, int firstTab);

    AiSettings assistantSettings() const;
    gen::Settings generationSettings() const;
    bool save();
    std::pair<bool, morvel::String> status(int provider) const;
    void showTab(int index);
    void selectProvider(int p);
    void setMode(AiMode mode);
    void layout();
    // The Save button: save, close with 1 and run onSaved; a message when the save failed.
    void saveAndClose();

    void mouseDown(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    void resized() override { layout(); }

    std::function<void()> onSaved;
    AiSettings settings;
    gen::Settings generation;
    int tab = 0;
    int provider = Claude;
    std::array<AiMode, AiSettings::kProviderCount> modes{};
    std::array<PerProvider, AiSettings::kProviderCount> providers;
    morvel::TextEditor notes;
    morvel::TextEditor elevenKey, voiceId, speechModel, language;
    morvel::TextEditor maxImages, maxVideos, maxSpeechCharacters;
    morvel::ComboBox imageService;
    FlatButton saveButton;
    FlatButton cancelButton;
    std::vector<Label> labels;
    std::array<morvel::Rectangle<float>, 3> cardRects;
    std::array<morvel::Rectangle<float>, 2> modeRects;
    std::array<morvel::Rectangle<float>, 2> tabRects;

private:
    void style(morvel::TextEditor& box, const morvel::String& text, const morvel::String& placeholder);
    morvel::String keyStatus(int p) const;
};

}  // namespace ardel
