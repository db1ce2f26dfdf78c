#pragma once
// The docked chat panel of the assistant: a header with the provider, the model and the text
// size, the transcript of the conversation, and the request box. The panel's own agent edits
// through the Editor's tools; the panel only shows what it reports. Message thread only.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/ai/AiAgent.h"
#include "app/ai/AiEvent.h"
#include "app/ai/AiSettings.h"
#include "app/ui/FlatButton.h"
#include "framework/graphics/fonts/Font.h"
#include "framework/gui/Component.h"
#include "framework/system/Timer.h"
#include "framework/widgets/containers/Viewport.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/text/TextEditor.h"

namespace ardel {

class Editor;

class AiPanel : public morvel::Component, private morvel::Timer {
public:
    struct Entry {
        enum Kind : int { user = 0, assistant = 1, tool = 2, status = 3, error = 4 };
        int kind = user;
        morvel::String text;
        morvel::String detail;
        bool ok = true;
        morvel::Image image;
    };

    class Transcript : public morvel::Component {
    public:
        struct Laid {
            int y = 0;
            int height = 0;
            std::vector<std::string> lines;
        };
        // One entry's wrapped lines and what they were wrapped from. An answer that grew by
        // deltas is wrapped again from where its last line began: the lines before it stand,
        // since wrapping never takes back a line it has ended.
        struct Wrapped {
            std::string text;
            float width = 0;
            float size = 0;
            std::vector<std::string> lines;
            std::vector<std::size_t> starts;  // the byte of the text where each line begins
        };
        explicit Transcript(AiPanel& owner) : panel(owner) {}
        // Lays every entry out at the width; the total height. Entries whose text, width and
        // size are unchanged keep their lines.
        int layout(int width);
        void paint(morvel::Graphics& g) override;

        AiPanel& panel;
        std::vector<Laid> laid;
        std::vector<Wrapped> wrapped;
    };

    // Tool arguments are shown up to this many bytes.
    static constexpr std::size_t kDetailBytes = 140;

    explicit AiPanel(Editor& editor);
    ~AiPanel() override;

    float fontSize() const;
    morvel::String headerText() const;
    // Where the header's text is drawn: beside the model chooser and the buttons, or on a row of
    // its own above them when they leave it too little.
    morvel::Rectangle<int> headerTextArea() const { return headerText_; }
    morvel::Font headerFont() const;
    // ai.json as last read: read again only when its path, size or time changed, since the
    // header asks on every paint.
    const AiSettings& settings() const;
    mutable std::size_t settingsReads = 0;
    void submit(const morvel::String& text);
    void updateButtons();
    void layoutTranscript(bool scrollToEnd);
    void onEvent(const AiEvent& event);
    void newConversation();
    void openSettings();
    void refreshModelBox();
    void setFontSize(float size);

    void resized() override;
    void paint(morvel::Graphics& g) override;
    void mouseUp(const morvel::MouseEvent& e) override;

    // The text in lines of at most `width` as the font measures them: paragraphs at "\n", words
    // at single spaces, a word wider than the line broken at a character boundary (a character
    // wider than the whole line stands alone on its line). With `starts`, the byte of the text
    // where each line begins.
    static std::vector<std::string> wrap(const std::string& text, const morvel::Font& font, float width,
                                         std::vector<std::size_t>* starts = nullptr);

    Editor& editor;
    AiAgent agent;
    std::vector<Entry> entries;
    morvel::Viewport viewport;
    Transcript transcript{*this};
    morvel::TextEditor input;
    FlatButton sendButton;
    FlatButton newButton;
    FlatButton settingsButton;
    FlatButton smallerButton;
    FlatButton largerButton;
    morvel::ComboBox modelBox;
    std::function<void()> modelChanged;
    int dots = 0;

private:
    struct SettingsStamp {
        std::string path;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        bool operator==(const SettingsStamp&) const = default;
    };
    static constexpr int kHeaderRow = 36;
    void timerCallback() override;
    morvel::Rectangle<int> headerText_;
    int headerHeight_ = kHeaderRow;
    mutable std::optional<SettingsStamp> settingsStamp_;
    mutable AiSettings settings_;
};

}  // namespace ardel
