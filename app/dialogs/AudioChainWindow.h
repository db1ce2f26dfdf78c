#pragma once
// The effect chain and sends of one audio track, or one mixer bus (name, return level, mute,
// chain), edited on a private copy that reaches the sequence only through Apply, as one step.
// What it captured at opening (the sequence, the bus names, the track's id or the bus's name)
// must still hold at Apply and Delete Bus; otherwise they write nothing and say so.
#include <memory>
#include <vector>

#include "app/model/values/Effect.h"
#include "app/ui/FlatButton.h"
#include "framework/core/String.h"
#include "framework/gui/Component.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "framework/widgets/containers/Viewport.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/text/TextEditor.h"

namespace ardel {

class Editor;

// Opens the window of the bus or the audio track at the index of the active sequence in a
// dialog over the parent and returns at once; the dialog owns the window.
void showAudioChain(Editor& editor, morvel::Component* parent, bool isBus, int index);

class AudioChainWindow : public morvel::Component {
public:
    // One editable row of the current build.
    struct Field {
        int effectIndex = -1;  // into effects; -1 for rows about no effect
        int paramIndex = -1;   // within that effect; -1 for its On toggle
        int sendIndex = -1;    // into sends
        int busField = -1;     // 0 name, 1 return level, 2 mute
        std::unique_ptr<morvel::TextEditor> editor;
        std::unique_ptr<morvel::ComboBox> choice;
        std::unique_ptr<morvel::ToggleButton> toggle;
    };

    // The rows' labels and the row widgets, scrolled by the viewport.
    class Content : public morvel::Component {
    public:
        // A row's text, drawn in a box from its left margin that ends before the row's
        // widgets, or at the content's right edge on a row without any.
        struct Label {
            morvel::String text;
            int y = 0;
            bool header = false;
            float width = 130.0f;
        };
        static constexpr int kWidth = 434;
        std::vector<Label> labels;
        void paint(morvel::Graphics& g) override;
    };

    AudioChainWindow(Editor& editor, bool isBus, int index);
    ~AudioChainWindow() override;

    void rebuild();
    // Reads every row back into the working copy.
    void collect();
    void addEffect(EffectType type);
    void removeEffect(int index);
    void setSend(int index, double dB);
    // Writes the copy through the Editor as one step; false, writing nothing, when the bus or
    // track is not the one opened any more.
    bool apply();

    void paint(morvel::Graphics& g) override;
    void resized() override;

    const bool isBus;
    const int index;
    std::vector<Effect> effects;
    std::vector<double> sends;  // dB per bus; kSendOff is off
    morvel::String busName;
    double returnLevel = 0.0;
    bool muted = false;

    morvel::Viewport viewport;
    Content content;
    morvel::ComboBox addBox;
    FlatButton applyButton, cancelButton, deleteBusButton;
    std::vector<Field> fields;
    std::vector<std::unique_ptr<FlatButton>> removeButtons;

private:
    // Whether the sequence still holds what the window opened: the same sequence and buses, and
    // the track (found by its id, its index now) or the bus of the same name at the index.
    int currentIndex() const;
    Field& addField(Field field, int y);
    void addTextRow(Field field, const morvel::String& label, const morvel::String& value, int& y);

    Editor& editor_;
    std::int32_t sequenceId_ = 0;
    std::vector<morvel::String> busNames_;
    std::int32_t trackId_ = 0;
    std::vector<EffectType> addable_;
};

}  // namespace ardel
