/*
 * Builds and shows a modal box with a message, buttons, input fields and caller-supplied
 * components. Contents are added first, and adding one runs layoutBox again, which stores the box
 * and text rectangles that paint later reads. enterModalStateAsync then places the component over
 * an existing window, or in one of its own, and hands the callback to the modal state, which a
 * button or key ends with an integer result. The static show functions wrap these steps and differ
 * in their buttons and result codes; in all of them Escape gives 0.
 */
#include "framework/widgets/windows/AlertWindow.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Saturating.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/graphics/text/GlyphArrangement.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/NativeView.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/windows/TopLevelWindow.h"

namespace morvel {

namespace {

// The two steps are distances from one row to the next, not heights: a 26-pixel field in a
// 34-pixel step leaves 8 pixels free. layoutBox and paint both walk the fields with them, so
// captions stay above their fields only while both use the same steps.
constexpr int kMargin = 24, kTextTop = 48, kFieldHeight = 26, kFieldStep = 34, kCaptionStep = 18;
constexpr int kButtonGap = 8, kButtonBottom = 16, kMinimumButtonWidth = 80;
// The title's icon (22 pixels) and the gap after it, as the look-and-feel draws them.
constexpr int kIconRoom = 32;

// The height of a text wrapped at a width, as the box lays it out.
int wrappedHeight(const Font& font, const String& text, int width) {
    // Rounded up so that a part of a pixel still gets a whole row: a height of 30.2 gives 31.
    GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, text.toStringView(), 0.0f, 0.0f, float(width), Justification::left);
    return int(std::ceil(glyphs.getBoundingBox(0, GlyphArrangement::kToEnd, true).height));
}

// Turns a plain integer into an icon: 1 to 3 are cast as they are, while 0, 7 or -1 become NoIcon.
AlertWindow::MessageBoxIconType iconOf(int value) {
    return value >= 1 && value <= 3 ? AlertWindow::MessageBoxIconType(value) : AlertWindow::NoIcon;
}

}  // namespace

AlertWindow::AlertWindow(const String& title, const String& message, MessageBoxIconType iconType,
                         Component* associatedComponent)
    : Component(title),
      title_(title),
      message_(message),
      iconType_(iconType),
      associatedComponent_(associatedComponent) {
    useWidgetsLookAndFeel();
    setAlwaysOnTop(true);
    setWantsKeyboardFocus(true);
}

AlertWindow::~AlertWindow() = default;

// ---- Contents ----

void AlertWindow::addButton(const String& text, int result, const KeyPress& key1, const KeyPress& key2) {
    auto button = std::make_unique<TextButton>(text);
    // The result is captured by value when the button is added; two buttons may share one, and the
    // callback then cannot tell them apart.
    button->onClick = [this, result] { exitModalState(result); };
    // Must come before the move into buttons_, which leaves the local pointer null.
    addAndMakeVisible(*button);
    buttons_.push_back({std::move(button), result, key1, key2});
    layoutBox();
}

// An index outside the list, negative ones included, gives null.
TextButton* AlertWindow::getButton(int index) const {
    return index >= 0 && index < int(buttons_.size()) ? buttons_[std::size_t(index)].button.get() : nullptr;
}

void AlertWindow::triggerButtonClick(const String& text) {
    const SafePointer<> self(this);
    for (std::size_t i = 0; i < buttons_.size() && self != nullptr; ++i)
        if (buttons_[i].button->getButtonText().toStringView() == text.toStringView())
            buttons_[i].button->triggerClick();
}

void AlertWindow::addTextEditor(const String& name, const String& initialText, const String& caption, bool isPassword) {
    auto editor = std::make_unique<TextEditor>(name, isPassword ? kPasswordCharacter : 0);
    editor->setText(initialText, false);
    editor->setSelectAllOnFocus(true);
    // Return and Escape go on to the box, so typing a name and Return answers the prompt (a
    // single-line editor would otherwise keep them and only a click could).
    editor->setEscapeAndReturnKeysConsumed(false);
    addAndMakeVisible(*editor);
    fields_.push_back({name, caption, std::move(editor)});
    layoutBox();
}

// Finds the first field that has both the name and the requested type. A field with the right name
// but another type does not end the search, so an editor and a combo box may both be called "size"
// and each is still found by its own getter.
template <class Kind>
Kind* AlertWindow::fieldOf(const String& name) const {
    for (const Field& f : fields_)
        if (f.name == name)
            if (auto* component = dynamic_cast<Kind*>(f.component.get()))
                return component;
    return nullptr;
}

TextEditor* AlertWindow::getTextEditor(const String& name) const {
    return fieldOf<TextEditor>(name);
}

// An unknown name gives a default String, so the result alone does not tell whether the editor
// exists; getTextEditor does.
String AlertWindow::getTextEditorContents(const String& name) const {
    const TextEditor* editor = getTextEditor(name);
    return editor != nullptr ? editor->getText() : String();
}

void AlertWindow::addComboBox(const String& name, const std::vector<String>& items, const String& caption) {
    auto box = std::make_unique<ComboBox>(name);
    box->addItemList(items, 1);
    // The box starts on its first item, and the change is made without telling listeners.
    box->setSelectedItemIndex(0, noNotification);
    addAndMakeVisible(*box);
    fields_.push_back({name, caption, std::move(box)});
    layoutBox();
}

ComboBox* AlertWindow::getComboBoxComponent(const String& name) const {
    return fieldOf<ComboBox>(name);
}

void AlertWindow::addTextBlock(const String& text) {
    textBlocks_.push_back(text);
    layoutBox();
}

// The bar receives the address of the caller's variable, not a copy of the number, so the variable
// has to outlive the bar. A temporary would also bind to this parameter and must not be passed.
void AlertWindow::addProgressBarComponent(const double& progress) {
    auto bar = std::make_unique<ProgressBar>(&progress);
    addAndMakeVisible(*bar);
    fields_.push_back({"progress", {}, std::move(bar)});
    layoutBox();
}

// The component is kept as a plain pointer that layoutBox reads on each run, so it must stay alive
// as long as the box is laid out. Give it its height before adding it: the layout keeps that
// height and sets just the position and width.
void AlertWindow::addCustomComponent(Component* component) {
    if (component == nullptr)
        return;
    customComponents_.push_back(component);
    addAndMakeVisible(component);
    layoutBox();
}

WindowKind AlertWindow::getDesktopWindowKind() const {
    return WindowKind::dialog;
}

// ---- Layout and painting ----

int AlertWindow::boxWidthFor(int oneLineWidth) {
    return oneLineWidth < kMinimumBoxWidth
               ? kMinimumBoxWidth
               : std::min(oneLineWidth / 2, kMinimumBoxWidth) + kMaximumBoxWidth - kMinimumBoxWidth;
}

// Computes everything from the current contents and component size, so it can be run again after a
// change. Width comes first, because the wrapped text height depends on it; height follows, and
// positions come last.
void AlertWindow::layoutBox() {
    LookAndFeel& lf = lookAndFeelOf(*this);
    const Font font = lf.getAlertWindowMessageFont();
    const int buttonHeight = lf.getAlertWindowButtonHeight();
    // All buttons share the width of the widest one, and at least kMinimumButtonWidth.
    int buttonWidth = kMinimumButtonWidth;
    for (const ButtonInfo& b : buttons_)
        buttonWidth = std::max(buttonWidth, b.button->getBestWidthForHeight(buttonHeight));
    const int count = int(buttons_.size());
    // Wide enough for the title after its icon and for the button row, as far as the window it
    // covers allows; the message wraps in what that leaves.
    const int titleWidth = clampToInt(std::ceil(lf.getAlertWindowTitleFont().getStringWidth(title_.toStringView()))) +
                           (iconType_ != NoIcon ? kIconRoom : 0);
    // One gap fewer than there are buttons: three of 80 pixels take 88 * 3 - 8 = 256.
    const int rowWidth = count > 0 ? (buttonWidth + kButtonGap) * count - kButtonGap : 0;
    // Contents are usually added before the component has a size; a width of 0 then means no
    // window limit yet, and kMaxSide stands in for it.
    const int room = getWidth() > 0 ? getWidth() : TopLevelWindow::kMaxSide;
    const int boxWidth =
        std::min(std::max({boxWidthFor(clampToInt(std::floor(font.getStringWidth(message_.toStringView())))),
                           titleWidth + 2 * kMargin, rowWidth + 2 * kMargin}),
                 room);
    // When the window is too narrow for the row, the buttons shrink equally: three in a 240-pixel
    // box get (240 - 48 - 16) / 3 = 58 pixels. The 0 keeps a very narrow box from producing
    // negative widths.
    if (rowWidth > boxWidth - 2 * kMargin && count > 0)
        buttonWidth = std::max((boxWidth - 2 * kMargin - kButtonGap * (count - 1)) / count, 0);
    const int textWidth = std::max(boxWidth - 2 * kMargin, 0);
    int textHeight = wrappedHeight(font, message_, textWidth) + 4;
    for (const String& block : textBlocks_)
        textHeight += wrappedHeight(font, block, textWidth) + 8;
    // The 56 is kTextTop plus the 8 pixels left below the text, where the field rows start.
    int boxHeight = textHeight + 56;
    for (const Field& f : fields_)
        boxHeight += f.caption.isEmpty() ? kFieldStep : kFieldStep + kCaptionStep;
    for (const Component* c : customComponents_)
        boxHeight += c->getHeight() + 8;
    // The 24 is kButtonBottom below the buttons plus 8 pixels above them.
    boxHeight += buttonHeight + 24;
    // Within the window it covers (a 100 KB message would make a box of tens of thousands of
    // pixels): the text area gives up what does not fit, the fields and buttons keep their room.
    const int maximum = getHeight() > 0 ? getHeight() : TopLevelWindow::kMaxSide;
    if (boxHeight > maximum) {
        // The cut stops at the text height, so the text area never goes negative. With 500 pixels
        // of text in a 700-pixel box and a limit of 600, the text keeps 400; if the fields and
        // buttons alone exceed the limit, the box stays taller than the window.
        const int cut = std::min(boxHeight - maximum, textHeight);
        textHeight -= cut;
        boxHeight -= cut;
    }

    // Centred in this component, which covers the whole host window; the rectangles are in its own
    // coordinates.
    const int x = getWidth() / 2 - boxWidth / 2, y = getHeight() / 2 - boxHeight / 2;
    boxBounds_ = {x, y, boxWidth, boxHeight};
    textArea_ = {x + kMargin, y + kTextTop, boxWidth - 2 * kMargin, textHeight};
    // paint starts its captions from this same position, so a change here has to be made there
    // too.
    int cursor = y + kTextTop + textHeight + 8;
    for (const Field& f : fields_) {
        if (!f.caption.isEmpty())
            cursor += kCaptionStep;
        f.component->setBounds(x + kMargin, cursor, boxWidth - 2 * kMargin, kFieldHeight);
        cursor += kFieldStep;
    }
    for (Component* c : customComponents_) {
        c->setBounds(x + kMargin, cursor, boxWidth - 2 * kMargin, c->getHeight());
        cursor += c->getHeight() + 8;
    }
    if (count > 0) {
        const int shownRow = (buttonWidth + kButtonGap) * count - kButtonGap;
        // Centres the row in the box: 256 pixels of buttons in a 304-pixel box start 152 - 128 =
        // 24 pixels from its left edge.
        int bx = x - shownRow / 2 + boxWidth / 2;
        for (const ButtonInfo& b : buttons_) {
            b.button->setBounds(bx, y + boxHeight - buttonHeight - kButtonBottom, buttonWidth, buttonHeight);
            bx += buttonWidth + kButtonGap;
        }
    }
    repaint();
}

void AlertWindow::paint(Graphics& g) {
    // The fill covers the full component, not just the box, so the window behind it is tinted as
    // well.
    g.fillAll(Colour(0x80000000));
    lookAndFeelOf(*this).drawAlertBox(g, *this, textArea_);
    g.setColour(findColour(ColourId::alertText).withMultipliedAlpha(0.8f));
    g.setFont(Font(12.0f));
    // Repeats the walk of layoutBox to find the caption rows. From 200, a caption takes 200 to
    // 216, its field 218 to 244, and the next row starts at 252.
    int y = textArea_.getBottom() + 8;
    for (const Field& f : fields_) {
        if (!f.caption.isEmpty()) {
            g.drawText(
                f.caption.toStringView(),
                Rectangle<float>{float(boxBounds_.x + kMargin), float(y), float(boxBounds_.width - 2 * kMargin), 16.0f},
                Justification::centredLeft, true);
            y += kCaptionStep;
        }
        y += kFieldStep;
    }
}

// ---- Keys and showing ----

bool AlertWindow::keyPressed(const KeyPress& key) {
    const auto matches = [&key](const KeyPress& k) {
        // A key code of 0 means the button has no such shortcut and matches nothing. Modifiers
        // must be equal too, so Shift+Return does not match a plain Return here.
        return k.getKeyCode() != 0 && k.getKeyCode() == key.getKeyCode() && k.getModifiers() == key.getModifiers();
    };
    for (ButtonInfo& b : buttons_)
        if (matches(b.key1) || matches(b.key2)) {
            b.button->triggerClick();
            return true;
        }
    // Reached when no shortcut matched. Return clicks a lone button, since with several the choice
    // would be unclear; Escape ends the box with 0 without clicking, provided there is a button.
    // Modifiers are not compared here.
    if (key.getKeyCode() == KeyPress::returnKey && buttons_.size() == 1)
        buttons_.front().button->triggerClick();
    else if (key.getKeyCode() == KeyPress::escapeKey && !buttons_.empty())
        exitModalState(0);
    // Keys that did nothing are reported as handled too.
    return true;
}

void AlertWindow::enterModalStateAsync(std::function<void(int)> callback) {
    // The host is the associated component if it still exists, else the focused one. With neither,
    // the component of the last peer in the list is covered.
    Component* host = associatedComponent_.getComponent();
    if (host == nullptr)
        host = getCurrentlyFocusedComponent();
    Component* top = host != nullptr ? host->getTopLevelComponent() : nullptr;
    if (top == nullptr && host == nullptr && ComponentPeer::getNumPeers() > 0)
        top = &ComponentPeer::getPeer(ComponentPeer::getNumPeers() - 1)->getComponent();
    const SafePointer<> self(this);
    if (top != nullptr) {
        top->addAndMakeVisible(this);
        setBounds(0, 0, top->getWidth(), top->getHeight());
    } else {
        // There is no window to cover, so the box becomes a desktop window with a fixed size.
        setSize(kOwnWindowWidth, kOwnWindowHeight);
        addToDesktop(ComponentPeer::windowHasTitleBar);
        setVisible(true);
    }
    // Showing the component can run other code that destroys it; no member may be touched after
    // that, and the callback is dropped without being called.
    if (self == nullptr)
        return;
    enterModalState(true, std::move(callback), true);
    // Done after entering the modal state, so that the user can type into the first field at once.
    // The pointer is tested first because fields_ belongs to the box.
    if (self != nullptr && !fields_.empty())
        fields_.front().component->grabKeyboardFocus();
}

void AlertWindow::showMessageBoxAsync(MessageBoxIconType iconType, const String& title, const String& message,
                                      const String& buttonText, Component* associatedComponent,
                                      std::function<void(int)> callback) {
    auto* window = new AlertWindow(title, message, iconType, associatedComponent);
    // The single button takes both Return and Escape, so the result is 0 either way.
    window->addButton(buttonText.isEmpty() ? String("OK") : buttonText, 0, KeyPress(KeyPress::returnKey),
                      KeyPress(KeyPress::escapeKey));
    window->enterModalStateAsync(std::move(callback));
}

void AlertWindow::showOkCancelBox(MessageBoxIconType iconType, const String& title, const String& message,
                                  const String& okText, const String& cancelText, Component* associatedComponent,
                                  std::function<void(int)> callback) {
    auto* window = new AlertWindow(title, message, iconType, associatedComponent);
    window->addButton(okText.isEmpty() ? String("OK") : okText, 1, KeyPress(KeyPress::returnKey));
    window->addButton(cancelText.isEmpty() ? String("Cancel") : cancelText, 0, KeyPress(KeyPress::escapeKey));
    window->enterModalStateAsync(std::move(callback));
}

AlertWindow* AlertWindow::showYesNoCancelBox(MessageBoxIconType iconType, const String& title, const String& message,
                                             Component* associatedComponent, std::function<void(int)> callback) {
    auto* window = new AlertWindow(title, message, iconType, associatedComponent);
    window->addButton("Yes", 1, KeyPress(KeyPress::returnKey));
    window->addButton("No", 2);
    window->addButton("Cancel", 0, KeyPress(KeyPress::escapeKey));
    // The box may already be gone when enterModalStateAsync returns; the caller then gets null
    // rather than a dangling pointer.
    const SafePointer<AlertWindow> shown(window);
    window->enterModalStateAsync(std::move(callback));
    return shown.getComponent();
}

void AlertWindow::showAsync(const MessageBoxOptions& options, std::function<void(int)> callback) {
    auto* window =
        new AlertWindow(options.title, options.message, iconOf(options.iconType), options.associatedComponent);
    const std::vector<String> texts = options.buttons.empty() ? std::vector<String>{"OK"} : options.buttons;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // With two or more buttons the last one is the cancel choice: three give 1, 2, 0 and two
        // give 1, 0. A lone button gives 1 and has just the Return key, while Escape reaches the
        // fallback in keyPressed and gives 0.
        const bool last = texts.size() >= 2 && i + 1 == texts.size();
        window->addButton(texts[i], last ? 0 : int(i) + 1,
                          i == 0 ? KeyPress(KeyPress::returnKey)
                          : last ? KeyPress(KeyPress::escapeKey)
                                 : KeyPress());
    }
    window->enterModalStateAsync(std::move(callback));
}

}  // namespace morvel
