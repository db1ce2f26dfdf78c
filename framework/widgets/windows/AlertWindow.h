#pragma once
// The message and question box: it covers the top-level window it is shown in, dims it, and
// lays a box out in its middle with an icon, a title, the wrapped message, fields (text
// editors, combo boxes, progress bars), custom components and a row of buttons. Shown, it is
// modal and owns itself; the result reaches the callback on a later turn of the message loop,
// while the window and its fields still exist, and then the window is deleted.
#include <functional>
#include <memory>
#include <vector>

#include "framework/gui/Component.h"
#include "framework/gui/KeyPress.h"
#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/sliders/ProgressBar.h"
#include "framework/widgets/text/TextEditor.h"

namespace morvel {

struct MessageBoxOptions;

class AlertWindow : public Component {
public:
    enum MessageBoxIconType : std::int32_t { NoIcon = 0, QuestionIcon = 1, WarningIcon = 2, InfoIcon = 3 };

    static constexpr int kMinimumBoxWidth = 320, kMaximumBoxWidth = 480;
    // Without a window to cover, the box is a window of its own of this size (title bar only).
    static constexpr int kOwnWindowWidth = 480, kOwnWindowHeight = 240;
    static constexpr char32_t kPasswordCharacter = U'\u2022';

    struct ButtonInfo {
        std::unique_ptr<TextButton> button;
        int result = 0;
        KeyPress key1, key2;
    };
    struct Field {
        String name;
        String caption;
        std::unique_ptr<Component> component;
    };

    AlertWindow(const String& title, const String& message, MessageBoxIconType iconType,
                Component* associatedComponent = nullptr);
    ~AlertWindow() override;

    // The box's width for a message this wide on one line: 320, growing by half the width past
    // 320 up to 480.
    static int boxWidthFor(int oneLineWidth);

    const String& getTitle() const { return title_; }
    const String& getMessage() const { return message_; }
    MessageBoxIconType getIconType() const { return iconType_; }
    Rectangle<int> getBoxBounds() const { return boxBounds_; }
    Rectangle<int> getTextArea() const { return textArea_; }

    void addButton(const String& text, int result, const KeyPress& key1 = {}, const KeyPress& key2 = {});
    int getNumButtons() const { return int(buttons_.size()); }
    TextButton* getButton(int index) const;
    void triggerButtonClick(const String& text);
    void addTextEditor(const String& name, const String& initialText, const String& caption = {},
                       bool isPassword = false);
    TextEditor* getTextEditor(const String& name) const;
    String getTextEditorContents(const String& name) const;
    void addComboBox(const String& name, const std::vector<String>& items, const String& caption = {});
    ComboBox* getComboBoxComponent(const String& name) const;
    void addTextBlock(const String& text);
    // The caller's value must outlive the box.
    void addProgressBarComponent(const double& progress);
    // Not owned; it keeps its height.
    void addCustomComponent(Component* component);

    // Covers the associated component's window (else the focused one's, else the newest
    // window's; else a window of its own), becomes modal and gives the first field the focus.
    void enterModalStateAsync(std::function<void(int)> callback);

    // One button (result 0, Return and Escape); "OK" when the text is empty.
    static void showMessageBoxAsync(MessageBoxIconType iconType, const String& title, const String& message,
                                    const String& buttonText = {}, Component* associatedComponent = nullptr,
                                    std::function<void(int)> callback = {});
    // OK (1, Return) and Cancel (0, Escape).
    static void showOkCancelBox(MessageBoxIconType iconType, const String& title, const String& message,
                                const String& okText, const String& cancelText, Component* associatedComponent,
                                std::function<void(int)> callback);
    // Yes (1, Return), No (2) and Cancel (0, Escape). The box it shows, which owns itself: hold
    // it by a SafePointer, which reads null once the box is answered.
    static AlertWindow* showYesNoCancelBox(MessageBoxIconType iconType, const String& title, const String& message,
                                           Component* associatedComponent, std::function<void(int)> callback);
    // The first button 1 (Return), the next ones 2, 3, ..., the last of two or more 0 (Escape).
    static void showAsync(const MessageBoxOptions& options, std::function<void(int)> callback);

    // A window of its own (the fallback) is a dialog to the window manager.
    WindowKind getDesktopWindowKind() const override;
    void paint(Graphics& g) override;
    void resized() override { layoutBox(); }
    bool keyPressed(const KeyPress& key) override;

private:
    void layoutBox();
    // The first field of that name and kind (another kind under the name is passed over).
    template <class Kind>
    Kind* fieldOf(const String& name) const;

    String title_, message_;
    MessageBoxIconType iconType_;
    SafePointer<Component> associatedComponent_;
    std::vector<ButtonInfo> buttons_;
    std::vector<Field> fields_;
    std::vector<String> textBlocks_;
    std::vector<Component*> customComponents_;
    Rectangle<int> boxBounds_;
    Rectangle<int> textArea_;
};

struct MessageBoxOptions {
    int iconType = AlertWindow::NoIcon;  // other values than 1, 2 and 3 show no icon
    String title;
    String message;
    std::vector<String> buttons;
    Component* associatedComponent = nullptr;
};

}  // namespace morvel
