/*
 * Runs a temporary text editor inside another component, one at a time. open wires the owner's
 * callbacks to the editor, and close detaches them and hands back the text, or nothing when no
 * editor is open.
 */
#include "app/ui/internal/InlineEditor.h"

#include "framework/system/MessageLoop.h"
#include "framework/widgets/lookandfeel/ColourIds.h"

namespace ardel::detail {

InlineEditor::~InlineEditor() {
    if (editor_ == nullptr)
        return;
    // Destroying a focused editor could otherwise run the commit while the owner is going away.
    editor_->onFocusLost = nullptr;
    editor_.reset();
}

void InlineEditor::open(morvel::Component& field, const Look& look, const morvel::String& text,
                        std::function<void()> commit, std::function<void()> cancel,
                        const std::function<void()>& place) {
    // An editor still open is dropped without a commit, and its text is discarded.
    close();
    editor_ = std::make_unique<morvel::TextEditor>(morvel::String(), 0);
    morvel::TextEditor& e = *editor_;
    e.setFont(look.font);
    e.setColour(morvel::ColourId::textEditorBackground, look.background);
    e.setColour(morvel::ColourId::textEditorText, look.text);
    if (look.outline)
        e.setColour(morvel::ColourId::textEditorOutline, *look.outline);
    e.setText(text, false);
    e.setSelectAllOnFocus(true);
    // Copied here and moved on the next line; the order matters, as commit is not usable after the
    // move.
    e.onReturnPressed = commit;
    e.onFocusLost = std::move(commit);
    e.onEscapePressed = std::move(cancel);
    field.addAndMakeVisible(e);
    place();
    e.grabKeyboardFocus();
}

std::optional<morvel::String> InlineEditor::close() {
    if (editor_ == nullptr)
        return std::nullopt;
    // editor_ is null from here on, so a nested close returns nothing.
    std::shared_ptr<morvel::TextEditor> dying(std::move(editor_));
    // Leaving the field takes the focus away: that must not commit a second time.
    dying->onReturnPressed = nullptr;
    dying->onFocusLost = nullptr;
    dying->onEscapePressed = nullptr;
    const morvel::String text = dying->getText();
    if (morvel::Component* parent = dying->getParentComponent())
        parent->removeChildComponent(dying.get());
    // The lambda keeps the editor alive until the message loop runs it, as close may be called
    // from one of the editor's own callbacks.
    morvel::MessageLoop::getInstance().callAsync([dying] {});
    return text;
}

}  // namespace ardel::detail
