/*
 * Keeps a label's text, its inline editor and its place beside an owner in step. Text arrives
 * through setText(), through an edit that hideEditor() keeps and hands to setText(), or from
 * another holder of the shared value through valueChanged(); lastText_ holds the last text seen,
 * so one change is not announced twice. Clicks, Tab focus or a direct call open the editor;
 * Return, Escape or loss of focus close it. Listeners and callbacks may delete the label, so a
 * SafePointer is checked before members are touched again. A tracker registered with the owner
 * drives the attached position.
 */
#include "framework/widgets/text/Label.h"

#include <algorithm>
#include <cmath>

#include "framework/widgets/internal/PopupClick.h"
#include "framework/widgets/internal/ValueAccessibilityHandler.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

// Follows the owner's moves, visibility, parent and end.
class Label::OwnerTracker final : public ComponentListener {
public:
    explicit OwnerTracker(Label& label) : label_(label) {}
    void componentMovedOrResized(Component&, bool, bool) override { label_.updateAttachedPosition(); }
    void componentVisibilityChanged(Component& owner) override { label_.setVisible(owner.isVisible()); }
    void componentParentHierarchyChanged(Component& owner) override {
        // The label has to share the owner's parent, because its bounds are worked out from the
        // owner's coordinates. An owner without a parent leaves the label where it was.
        if (Component* parent = owner.getParentComponent())
            parent->addChildComponent(&label_);
        label_.updateAttachedPosition();
    }
    // Without this the label's destructor would call removeComponentListener() on a deleted owner.
    void componentBeingDeleted(Component&) override { label_.owner_ = nullptr; }

private:
    Label& label_;
};

Label::Label(const String& name, const String& text) : Component(name), textValue_(Var(text)), lastText_(text) {
    useWidgetsLookAndFeel();
    textValue_.addListener(this);
}

Label::~Label() {
    textValue_.removeListener(this);
    if (owner_ != nullptr && tracker_ != nullptr)
        owner_->removeComponentListener(tracker_.get());
    tracker_.reset();
    // reset() empties the pointer before it deletes the editor, so a focus loss raised during the
    // deletion finds editor_ null and does nothing.
    editor_.reset();
}

// ---- Text ----

void Label::setText(const String& newText, NotificationType notification) {
    const SafePointer<Label> self(this);
    // Closing the editor runs callbacks that may delete the label or set a text of their own, so
    // the comparison with lastText_ has to come afterwards.
    hideEditor(true);
    if (self == nullptr || newText == lastText_)
        return;
    // With lastText_ set first and the label off the value's listener list, its own write does not
    // come back through valueChanged() and get announced even under noNotification.
    lastText_ = newText;
    textValue_.removeListener(this);
    textValue_.getValueSource().setValue(Var(newText));
    if (self == nullptr)
        return;
    textValue_.addListener(this);
    repaint();
    if (owner_ != nullptr)
        updateAttachedPosition();
    if (notification != noNotification)
        callChangeListeners();
}

String Label::getText(bool returnActiveEditorContents) const {
    if (returnActiveEditorContents && editor_ != nullptr)
        return editor_->getText();
    return textValue_.getValue().toString();
}

void Label::valueChanged(Value&) {
    const String text = textValue_.getValue().toString();
    if (text == lastText_)
        return;
    lastText_ = text;
    repaint();
    callChangeListeners();
}

void Label::callChangeListeners() {
    const SafePointer<Label> self(this);
    if (!listeners_.call(self, [this](Listener& l) { l.labelChanged(*this); }))
        return;
    if (onTextChanged)
        onTextChanged();
}

void Label::addListener(Listener* listener) {
    listeners_.add(listener);
}

void Label::removeListener(Listener* listener) {
    listeners_.remove(listener);
}

// ---- Look ----

Font Label::getFont() const {
    return fontSet_ ? font_ : lookAndFeelOf(*this).getLabelFont(const_cast<Label&>(*this));
}

void Label::setFont(const Font& font) {
    font_ = font;
    fontSet_ = true;
    repaint();
}

void Label::setJustificationType(Justification justification) {
    justification_ = justification;
    repaint();
}

void Label::setBorderSize(const Border& border) {
    border_ = border;
    repaint();
}

void Label::setMinimumHorizontalScale(float scale) {
    minimumHorizontalScale_ = scale;
    repaint();
}

void Label::paint(Graphics& g) {
    lookAndFeelOf(*this).drawLabel(g, *this);
}

void Label::resized() {
    if (editor_ != nullptr)
        editor_->setBounds(getLocalBounds());
}

// ---- Editing ----

void Label::setEditable(bool editOnSingleClick, bool editOnDoubleClick, bool lossOfFocusDiscardsChanges) {
    editOnSingleClick_ = editOnSingleClick;
    editOnDoubleClick_ = editOnDoubleClick;
    lossOfFocusDiscardsChanges_ = lossOfFocusDiscardsChanges;
    // isEditable() reads the flags just stored, so this must follow them.
    setWantsKeyboardFocus(isEditable());
    setFocusContainer(std::uint32_t(isEditable() ? 2 : 0));
}

std::unique_ptr<TextEditor> Label::createEditorComponent() {
    auto editor = std::make_unique<TextEditor>(getName());
    const Font font = getFont();
    editor->setFont(font);
    editor->setBorder(0, 0, 0, 0);
    // Centres one line of text: a label 20 high with a font 14 high gives (20 - 14) / 2 = 3. A
    // font taller than the label gives 0, not a negative indent.
    editor->setIndents(border_.left, std::max((getHeight() - int(font.getHeight())) / 2, 0));
    editor->setColour(ColourId::textEditorBackground, findColour(ColourId::labelEditorBackground));
    editor->setColour(ColourId::textEditorText, findColour(ColourId::labelEditorText));
    editor->setColour(ColourId::textEditorOutline, findColour(ColourId::labelEditorOutline));
    editor->setColour(ColourId::textEditorFocusOutline, findColour(ColourId::labelEditorOutline));
    return editor;
}

void Label::showEditor() {
    if (editor_ != nullptr)
        return;
    const SafePointer<Label> self(this);
    editor_ = createEditorComponent();
    TextEditor& editor = *editor_;
    editor.setText(getText(false), false);
    editor.setBounds(getLocalBounds());
    addAndMakeVisible(editor);
    editor.onReturnPressed = [this] { hideEditor(false); };
    editor.onEscapePressed = [this] { hideEditor(true); };
    // Set before the editor takes the focus, so that a loss during grabKeyboardFocus() is handled
    // too.
    editor.onFocusLost = [this] {
        if (editor_ != nullptr)
            hideEditor(lossOfFocusDiscardsChanges_);
    };
    editor.grabKeyboardFocus();
    // Taking the focus can run handlers that delete the label or close this editor, and the
    // reference would then dangle.
    if (self == nullptr || editor_ == nullptr)
        return;
    // With everything selected, the first typed character replaces the old text.
    editor.setHighlightedRegion(0, editor.getLength());
    repaint();
    if (!listeners_.call(self, [&](Listener& l) { l.labelEditorShown(*this, editor); }))
        return;
    if (onEditorShown)
        onEditorShown();
}

void Label::hideEditor(bool discardCurrentEditorContents) {
    if (editor_ == nullptr)
        return;
    // Moving the editor out first makes a nested hideEditor(), such as the one inside setText()
    // below, return at once. The local pointer keeps the editor alive for labelEditorHidden().
    const std::unique_ptr<TextEditor> editor = std::move(editor_);
    // Removing a focused editor could otherwise raise a focus loss and start a second close.
    editor->onFocusLost = nullptr;
    const String typed = editor->getText();
    const SafePointer<Label> self(this);
    removeChildComponent(editor.get());
    if (self == nullptr)
        return;
    if (!listeners_.call(self, [&](Listener& l) { l.labelEditorHidden(*this, *editor); }))
        return;
    if (onEditorHidden)
        onEditorHidden();
    if (self == nullptr)
        return;
    // lastText_ is read after the callbacks, so a text that one of them has set is what the typed
    // text is compared with.
    if (!discardCurrentEditorContents && typed != lastText_) {
        setText(typed, notifyNow);
        if (self == nullptr)
            return;
        textEdited();
        if (self == nullptr)
            return;
    }
    repaint();
}

void Label::mouseUp(const MouseEvent& e) {
    if (editOnSingleClick_ && isEnabled() && contains(e.position) && !e.dragged && !isPopupMenuClick(e.mods))
        showEditor();
}

void Label::mouseDoubleClick(const MouseEvent& e) {
    if (editOnDoubleClick_ && isEnabled() && !isPopupMenuClick(e.mods))
        showEditor();
}

void Label::focusGained(FocusChangeType type) {
    // Focus gained by a click is left to mouseUp(), which can still rule out drags and popup
    // clicks.
    if (type == FocusChangeType::focusChangedByTabKey && editOnSingleClick_)
        showEditor();
}

// ---- Attachment ----

void Label::attachToComponent(Component* owner, bool onLeft) {
    // One tracker serves each owner in turn, so it has to leave the old one first or the label
    // would follow both.
    if (owner_ != nullptr && tracker_ != nullptr)
        owner_->removeComponentListener(tracker_.get());
    owner_ = owner;
    leftOfOwner_ = onLeft;
    if (owner == nullptr)
        return;
    if (tracker_ == nullptr)
        tracker_ = std::make_unique<OwnerTracker>(*this);
    owner->addComponentListener(tracker_.get());
    if (Component* parent = owner->getParentComponent())
        parent->addChildComponent(this);
    setVisible(owner->isVisible());
    updateAttachedPosition();
}

void Label::updateAttachedPosition() {
    if (owner_ == nullptr)
        return;
    // getFont() may pick a font by the label's height, which is about to be set here, so the
    // default font's height is used instead.
    const Font font = fontSet_ ? font_ : Font(lookAndFeelOf(*this).getDefaultFont().getHeight());
    const int lineHeight = int(std::ceil(font.getHeight())) + 4;
    if (leftOfOwner_) {
        const int textWidth = int(std::ceil(font.getStringWidth(getText(false).toStringView())));
        // Text 70 wide with borders of 5 and 5 needs 80, but an owner at x = 50 leaves only 50, so
        // the label spans 0 to 50 and does not start at a negative x.
        const int w = std::min(owner_->getX(), textWidth + border_.left + border_.right);
        setBounds(owner_->getX() - w, owner_->getY(), w, std::min(lineHeight, owner_->getHeight()));
    } else {
        setBounds(owner_->getX(), owner_->getY() - lineHeight, owner_->getWidth(), lineHeight);
    }
}

std::unique_ptr<AccessibilityHandler> Label::createAccessibilityHandler() {
    return std::make_unique<ValueAccessibilityHandler>(*this, isEditable() ? TextEditor::kTextEditorRole : kLabelRole,
                                                       [this] { return getText(false); });
}

}  // namespace morvel
