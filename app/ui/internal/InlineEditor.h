#pragma once
// The inline text editor of a value or timecode field: opened over the field, focused with its
// text selected, and closed again from inside its own callbacks, so its destruction is posted
// to the message loop once it has left the field.
#include <functional>
#include <memory>
#include <optional>

#include "framework/widgets/text/TextEditor.h"

namespace ardel::detail {

class InlineEditor {
public:
    struct Look {
        morvel::Font font;
        morvel::Colour background, text;
        std::optional<morvel::Colour> outline;
    };

    InlineEditor() = default;
    ~InlineEditor();
    InlineEditor(const InlineEditor&) = delete;
    InlineEditor& operator=(const InlineEditor&) = delete;

    bool isOpen() const { return editor_ != nullptr; }
    morvel::TextEditor* get() const { return editor_.get(); }

    // Replaces an editor still open; Return and focus loss call commit, Escape cancel. The
    // caller places it (resized) before it takes the focus.
    void open(morvel::Component& field, const Look& look, const morvel::String& text, std::function<void()> commit,
              std::function<void()> cancel, const std::function<void()>& place);
    // Takes the editor out of the field (its destruction posted) and returns its text;
    // nothing when none was open.
    std::optional<morvel::String> close();

private:
    std::unique_ptr<morvel::TextEditor> editor_;
};

}  // namespace ardel::detail
