#pragma once
// The drop-down chooser: a box showing the selected choice's text that opens its choices as a
// popup menu under itself. Each choice has a unique non-zero id; the selection (0 for none)
// lives in a shared Value. The text can be made freely editable. A listener may destroy it.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/gui/Component.h"
#include "framework/gui/TooltipClient.h"
#include "framework/widgets/internal/ListenerList.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "framework/widgets/text/Label.h"
#include "framework/widgets/values/NotificationType.h"
#include "framework/widgets/values/Value.h"

namespace morvel {

class ComboBox : public Component, public SettableTooltipClient, private Value::Listener {
public:
    static constexpr int kComboBoxRole = 3;

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void comboBoxSelectionChanged(ComboBox&) {}
    };

    std::function<void()> onChange;

    explicit ComboBox(const String& name = {});
    ~ComboBox() override;

    // ---- Items ----
    // Ignored for id 0 or an id a choice already has.
    void addItem(const String& text, int id);
    // Text i gets firstId + i (an id of 0 or one already there skips that text).
    void addItemList(const std::vector<String>& texts, int firstId);
    void addSeparator() { items_.addSeparator(); }
    void addSectionHeading(const String& text);
    void clear(NotificationType notification = notifyAsync);
    void setItemEnabled(int id, bool enabled);
    bool isItemEnabled(int id) const;
    void changeItemText(int id, const String& text);
    int getNumItems() const;
    String getItemText(int index) const;
    int getItemId(int index) const;
    int indexOfItemId(int id) const;
    const PopupMenu& getItems() const { return items_; }

    // ---- Selection ----
    int getSelectedId() const { return int(currentId_.getValue().toInt64()); }
    // Any id, with or without a choice (the text then shows nothing, or stays when editable).
    void setSelectedId(int id, NotificationType notification = notifyAsync);
    int getSelectedItemIndex() const { return indexOfItemId(getSelectedId()); }
    void setSelectedItemIndex(int index, NotificationType notification = notifyAsync);
    Value& getSelectedIdAsValue() { return currentId_; }

    // ---- Text ----
    String getText() const { return label_->getText(false); }
    // A choice's exact text selects it; any other text shows as it is, with id 0.
    void setText(const String& text, NotificationType notification = notifyAsync);
    void setEditableText(bool editable);
    bool isTextEditable() const { return label_->isEditable(); }
    void setJustificationType(Justification justification);
    void setTextWhenNothingSelected(const String& text);
    void setTextWhenNoChoicesAvailable(const String& text) { noChoicesText_ = text; }
    void setScrollWheelEnabled(bool enabled) { scrollWheelEnabled_ = enabled; }
    Label& getLabel() { return *label_; }

    // ---- Popup ----
    void showPopup();
    // Closes every open menu while this box's is open.
    void hidePopup();
    bool isPopupActive() const { return menuActive_; }
    int arrowWidth() const;

    void addListener(Listener* listener) { listeners_.add(listener); }
    void removeListener(Listener* listener) { listeners_.remove(listener); }

    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent&) override {}
    void mouseUp(const MouseEvent&) override {}
    void mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) override;
    void paint(Graphics& g) override;
    void resized() override;
    void enablementChanged() override { repaint(); }
    void lookAndFeelChanged() override;
    void colourChanged() override;
    bool keyPressed(const KeyPress& key) override;
    void focusGained(FocusChangeType) override { repaint(); }
    void focusLost(FocusChangeType) override { repaint(); }
    std::unique_ptr<AccessibilityHandler> createAccessibilityHandler() override;

private:
    void valueChanged(Value& value) override;
    const PopupMenu::Item* findItem(int id) const;
    PopupMenu::Item* findItem(int id);
    std::vector<const PopupMenu::Item*> selectableItems() const;
    void updateLabel();
    void sendChange(NotificationType notification);
    void sendChangeNow();
    void setCurrentIdQuietly(int id);
    // The nearest enabled choice from the current one in a direction; false when there is none.
    void stepChoice(int direction);

    PopupMenu items_;
    // Each choice's place in items_, in order, and each id's choice: lookups by id or index
    // stay constant however many choices there are (items_ only grows until cleared).
    std::vector<std::size_t> choices_;
    std::unordered_map<int, std::size_t> choiceOfId_;
    Value currentId_{Var(0)};
    int lastCurrentId_ = 0;
    std::unique_ptr<Label> label_;
    String textWhenNothingSelected_;
    String noChoicesText_{"(no choices)"};
    bool menuActive_ = false;
    bool scrollWheelEnabled_ = false;
    ListenerList<Listener> listeners_;
};

}  // namespace morvel
