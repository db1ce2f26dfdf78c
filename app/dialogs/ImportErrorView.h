#pragma once
// One report window for the files an import could not take: a card per file (what is wrong,
// where it is, its size, what it really is, its codecs, the decoder's words, what to do), the
// importable types, and "Copy Details", "Show in Folder" and "OK". Nothing in the project changes.
#include <memory>
#include <vector>

#include "app/media/ImportDiagnosis.h"
#include "app/ui/FlatButton.h"
#include "framework/core/String.h"
#include "framework/graphics/fonts/Font.h"
#include "framework/gui/Component.h"
#include "framework/widgets/containers/Viewport.h"

namespace ardel {

// Opens the report over the parent and returns at once; nothing for an empty list.
void showImportErrors(morvel::Component* parent, const std::vector<ImportFailure>& failures);

class ImportErrorView : public morvel::Component {
public:
    class Cards : public morvel::Component {
    public:
        struct Row {
            morvel::String label;
            std::vector<morvel::String> lines;  // at least one
            morvel::Colour colour;
            bool mono = false;
        };
        struct Card {
            morvel::String title;
            std::vector<Row> rows;
            int top = 0;
            int height = 0;
        };

        explicit Cards(const std::vector<ImportFailure>& failures) : failures_(failures) {}
        // The cards for the width, wrapped anew when the width changed.
        void build(int width);
        void paint(morvel::Graphics& g) override;

        std::vector<Card> cards;

    private:
        const std::vector<ImportFailure>& failures_;
        int builtWidth_ = -1;
    };

    explicit ImportErrorView(std::vector<ImportFailure> failures);
    ~ImportErrorView() override;

    void copyDetails();
    void showInFolder();
    void resized() override;
    void paint(morvel::Graphics& g) override;

    // The file size as the card shows it: B, KB, MB or GB.
    static morvel::String sizeText(std::uint64_t bytes);
    // The value in lines no wider than the column, split at spaces and line feeds only.
    static std::vector<morvel::String> wrap(const morvel::String& text, const morvel::Font& font, float width);
    // "Video: MP4, MOV, ..." of the importable ones among the extensions, in their order.
    static morvel::String supportedLine(const char* label, const std::vector<const char*>& extensions);

    const std::vector<ImportFailure> failures;
    morvel::Viewport viewport;
    std::unique_ptr<Cards> cards;
    FlatButton copyButton, showButton, okButton;
    morvel::String status;  // "Copied" for a moment after a copy
};

}  // namespace ardel
