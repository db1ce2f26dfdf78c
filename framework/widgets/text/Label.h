#pragma once
// One piece of text drawn by the look-and-feel, kept in a shared Value, that can open an inline
// text editor (on a click, a double-click or Tab focus) and can be attached to the left of or
// above another component, following it. Callbacks may destroy the label; it then stops.
#include <functional>
#include <memory>
#include <vector>

#include "framework/graphics/fonts/Font.h"
#include "framework/graphics/geometry/Justification.h"
#include "framework/gui/Component.h"
#include "framework/gui/TooltipClient.h"
#include "framework/widgets/internal/ListenerList.h"
#include "framework/widgets/text/TextEditor.h"
#include "framework/widgets/values/NotificationType.h"
#include "framework/widgets/values/Value.h"

namespace morvel {

class Label : public Component, public SettableTooltipClient, private Value::Listener {
public:
    static constexpr int kLabelRole = 6;

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void labelChanged(Label&) {}
        virtual void labelEditorShown(Label&, TextEditor&) {}
        virtual void labelEditorHidden(Label&, TextEditor&) {}
    };

    struct Border {
        int top = 1, left = 5, bottom = 1, right = 5;
    };

    std::function<void()> onTextChanged;
    std::function<void()> onEditorShown;
    std::function<void()> onEditorHidden;

    explicit Label(const String& name = {}, const String& text = {});
    ~Label() override;

    // Closes an open editor (its text thrown away) first; any notification but none is sent
    // before this returns.
    void setText(const String& newText, NotificationType notification);
    // The open editor's text when asked and there is one, else the label's.
    String getText(bool returnActiveEditorContents = false) const;
    Value& getTextValue() { return textValue_; }

    // The font given to the label, else the look-and-feel's label font for its height.
    Font getFont() const;
    void setFont(const Font& font);
    Justification getJustificationType() const { return justification_; }
    void setJustificationType(Justification justification);
    const Border& getBorderSize() const { return border_; }
    void setBorderSize(const Border& border);
    float getMinimumHorizontalScale() const { return minimumHorizontalScale_; }
    void setMinimumHorizontalScale(float scale);

    void setEditable(bool editOnSingleClick, bool editOnDoubleClick = false, bool lossOfFocusDiscardsChanges = false);
    bool isEditableOnSingleClick() const { return editOnSingleClick_; }
    bool isEditableOnDoubleClick() const { return editOnDoubleClick_; }
    bool isEditable() const { return editOnSingleClick_ || editOnDoubleClick_; }

    void showEditor();
    // Keeps the typed text unless discarding (and only when it differs).
    void hideEditor(bool discardCurrentEditorContents);
    bool isBeingEdited() const { return editor_ != nullptr; }
    TextEditor* getCurrentTextEditor() const { return editor_.get(); }

    // Left of the owner (or above it), in the owner's parent; null detaches.
    void attachToComponent(Component* owner, bool onLeft);
    Component* getAttachedComponent() const { return owner_; }
    bool isAttachedOnLeft() const { return leftOfOwner_; }
    void updateAttachedPosition();

    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    // labelChanged on the listeners, then onTextChanged.
    void callChangeListeners();

    void mouseUp(const MouseEvent& e) override;
    void mouseDoubleClick(const MouseEvent& e) override;
    void paint(Graphics& g) override;
    void resized() override;
    void focusGained(FocusChangeType type) override;
    std::unique_ptr<AccessibilityHandler> createAccessibilityHandler() override;

protected:
    // The inline editor: the label's font, no border, indents that put its text where the label
    // draws it, the label's editor colours.
    virtual std::unique_ptr<TextEditor> createEditorComponent();
    // After an edit was kept and changed the text.
    virtual void textEdited() {}

private:
    class OwnerTracker;

    void valueChanged(Value& value) override;

    Value textValue_;
    String lastText_;
    Font font_{14.0f};
    bool fontSet_ = false;
    Justification justification_{Justification::centredLeft};
    Border border_;
    float minimumHorizontalScale_ = 0.0f;
    bool editOnSingleClick_ = false;
    bool editOnDoubleClick_ = false;
    bool lossOfFocusDiscardsChanges_ = false;
    std::unique_ptr<TextEditor> editor_;
    ListenerList<Listener> listeners_;
    Component* owner_ = nullptr;
    bool leftOfOwner_ = true;
    std::unique_ptr<OwnerTracker> tracker_;
};

}  // namespace morvel
