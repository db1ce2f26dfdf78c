/*
 * Keeps a list of choices, a selected id and a label in step, and opens the choices as a popup
 * menu. Mouse, keys, menu results and typed text end in setSelectedId or setText, which write the
 * id to the shared Value, refresh the label and then notify. valueChanged handles the opposite
 * direction, when another holder of the Value writes to it; lastCurrentId_ remembers the id
 * already dealt with, so no change is announced twice. choices_ and choiceOfId_ hold positions
 * into items_, so adding or clearing choices has to update all three. Notification comes last on
 * these paths because a listener may destroy the box.
 */
#include "framework/widgets/menus/ComboBox.h"

#include <algorithm>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/KeyPress.h"
#include "framework/widgets/internal/PopupClick.h"
#include "framework/widgets/internal/SendChange.h"
#include "framework/widgets/internal/ValueAccessibilityHandler.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

ComboBox::ComboBox(const String& name) : Component(name), label_(std::make_unique<Label>()) {
    useWidgetsLookAndFeel();
    // Clicks pass through the label to the box, whose mouseDown opens the menu; setEditableText
    // turns this round.
    label_->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*label_);
    currentId_.addListener(this);
    setWantsKeyboardFocus(true);
    setRepaintsOnMouseActivity(true);
    colourChanged();
}

ComboBox::~ComboBox() {
    currentId_.removeListener(this);
}

// ---- Items ----

const PopupMenu::Item* ComboBox::findItem(int id) const {
    // Two lookups: id to choice index, then choice index to place in items_. With a heading, id 5,
    // a separator and id 9, choices_ is {1, 3}, and id 9 maps to choice 1 and so to item 3. The
    // pointer refers into items_, so don't keep it across a call that adds or clears items.
    const auto found = choiceOfId_.find(id);
    return found == choiceOfId_.end() ? nullptr : &items_.getItems()[choices_[found->second]];
}

PopupMenu::Item* ComboBox::findItem(int id) {
    // Casting away const is sound here because this overload runs only on a non-const box, whose
    // items_ is itself mutable.
    return const_cast<PopupMenu::Item*>(std::as_const(*this).findItem(id));
}

// Position i here is the same choice index that indexOfItemId and getItemId use, which stepChoice
// relies on. Disabled choices are included; headings and separators are not.
std::vector<const PopupMenu::Item*> ComboBox::selectableItems() const {
    std::vector<const PopupMenu::Item*> out;
    out.reserve(choices_.size());
    for (const std::size_t at : choices_)
        out.push_back(&items_.getItems()[at]);
    return out;
}

void ComboBox::addItem(const String& text, int id) {
    if (id == 0 || choiceOfId_.contains(id))
        return;
    // Both sizes are read before anything is appended, so they are the indexes the new entries are
    // about to get. Moving either line below its append would shift the lookups by one.
    choiceOfId_.emplace(id, choices_.size());
    choices_.push_back(items_.getItems().size());
    items_.addItem(id, text, true, false);
}

void ComboBox::addItemList(const std::vector<String>& texts, int firstId) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        addItem(texts[i], firstId + int(i));
}

void ComboBox::addSectionHeading(const String& text) {
    if (!text.isEmpty())
        items_.addSectionHeader(text);
}

void ComboBox::clear(NotificationType notification) {
    items_.getItems().clear();
    choices_.clear();
    choiceOfId_.clear();
    // An editable box keeps its text and its id, which may then match no choice. Otherwise the
    // selection drops to 0, and listeners hear of it only if it wasn't 0 already.
    if (!isTextEditable())
        setSelectedId(0, notification);
}

void ComboBox::setItemEnabled(int id, bool enabled) {
    if (PopupMenu::Item* item = findItem(id))
        item->isEnabled = enabled;
}

bool ComboBox::isItemEnabled(int id) const {
    const PopupMenu::Item* item = findItem(id);
    return item != nullptr && item->isEnabled;
}

void ComboBox::changeItemText(int id, const String& text) {
    if (PopupMenu::Item* item = findItem(id)) {
        item->text = text;
        // The label holds a copy of the text, so it is refreshed when the selected choice is
        // renamed. The id is unchanged, so nobody is notified.
        if (id == getSelectedId())
            updateLabel();
    }
}

int ComboBox::getNumItems() const {
    return int(choices_.size());
}

String ComboBox::getItemText(int index) const {
    return index >= 0 && index < getNumItems() ? items_.getItems()[choices_[std::size_t(index)]].text : String();
}

int ComboBox::getItemId(int index) const {
    return index >= 0 && index < getNumItems() ? items_.getItems()[choices_[std::size_t(index)]].id : 0;
}

int ComboBox::indexOfItemId(int id) const {
    const auto found = choiceOfId_.find(id);
    return found == choiceOfId_.end() ? -1 : int(found->second);
}

// ---- Selection and text ----

void ComboBox::setCurrentIdQuietly(int id) {
    // Detached during the write, so the box's own change doesn't come back through valueChanged as
    // if someone else had made it.
    currentId_.removeListener(this);
    currentId_.getValueSource().setValue(Var(id));
    currentId_.addListener(this);
}

void ComboBox::setSelectedId(int id, NotificationType notification) {
    // Both checks are needed: lastCurrentId_ is the id last handled here, while getSelectedId()
    // reads the shared Value, which another holder may have changed since. When both match, only
    // the label is refreshed.
    if (id == lastCurrentId_ && getSelectedId() == id) {
        updateLabel();
        return;
    }
    const SafePointer<> self(this);
    // Set before the Value is written, so a valueChanged arriving for this id finds nothing new
    // and returns.
    lastCurrentId_ = id;
    setCurrentIdQuietly(id);
    if (self == nullptr)
        return;
    updateLabel();
    sendChange(notification);
}

void ComboBox::setSelectedItemIndex(int index, NotificationType notification) {
    // An index out of range gives id 0 and so clears the selection.
    setSelectedId(getItemId(index), notification);
}

void ComboBox::valueChanged(Value&) {
    const int id = getSelectedId();
    if (id == lastCurrentId_)
        return;
    lastCurrentId_ = id;
    updateLabel();
    sendChange(notifyNow);
}

void ComboBox::updateLabel() {
    // Label updates are silent, as a notification would run onTextChanged and lead back into
    // setText. An editable box whose id has no choice keeps the text it shows.
    if (const PopupMenu::Item* item = findItem(getSelectedId()))
        label_->setText(item->text, noNotification);
    else if (!isTextEditable())
        label_->setText({}, noNotification);
    repaint();
}

void ComboBox::setText(const String& text, NotificationType notification) {
    // The first choice with exactly this text wins, even a disabled one, and the change then
    // follows the normal selection path.
    for (const PopupMenu::Item* item : selectableItems())
        if (item->text.toStringView() == text.toStringView()) {
            setSelectedId(item->id, notification);
            return;
        }
    const SafePointer<> self(this);
    // Free text has id 0. There is no early return when the id was 0 already, because the text
    // itself may differ: typing "ab" and then "abc" notifies both times.
    lastCurrentId_ = 0;
    setCurrentIdQuietly(0);
    if (self == nullptr)
        return;
    label_->setText(text, noNotification);
    repaint();
    sendChange(notification);
}

void ComboBox::setEditableText(bool editable) {
    label_->setEditable(editable, editable, false);
    // When editable, the label needs the clicks itself to place the caret, and typed text goes
    // through setText, so typing a choice's exact text selects it.
    label_->setInterceptsMouseClicks(editable, editable);
    if (editable)
        label_->onTextChanged = [this] { setText(label_->getText(), notifyNow); };
    else
        label_->onTextChanged = nullptr;
    resized();
}

void ComboBox::setJustificationType(Justification justification) {
    label_->setJustificationType(justification);
    label_->repaint();
}

void ComboBox::setTextWhenNothingSelected(const String& text) {
    textWhenNothingSelected_ = text;
    repaint();
}

void ComboBox::sendChange(NotificationType notification) {
    // The namespace is spelled out because the member of the same name hides the free function.
    morvel::sendChange(notification, *this, &ComboBox::sendChangeNow);
}

void ComboBox::sendChangeNow() {
    const SafePointer<> self(this);
    // onChange is a member, so it is read only after the listener call returns true, and always
    // after the listeners.
    if (listeners_.call(self, [this](Listener& l) { l.comboBoxSelectionChanged(*this); }) && onChange)
        onChange();
}

// ---- Popup ----

void ComboBox::showPopup() {
    if (menuActive_)
        return;
    // Works on a copy, so the tick marks and the placeholder entry never get into items_.
    PopupMenu menu = items_;
    bool anyChoice = false;
    const int current = getSelectedId();
    for (PopupMenu::Item& item : menu.getItems()) {
        // The test for 0 matters when nothing is selected: current is then 0 too, and entries
        // without an id would otherwise be ticked.
        item.isTicked = item.id != 0 && item.id == current;
        anyChoice = anyChoice || item.id != 0;
    }
    // A list without choices, even one with headings, gets a disabled line instead. Its id of 1 is
    // in the copy only.
    if (!anyChoice)
        menu.addItem(1, noChoicesText_, false, false);
    menuActive_ = true;
    repaint();
    PopupMenu::Options options;
    options.targetComponent = this;
    options.minimumWidth = getWidth();
    // Rows are 2 pixels lower than the box, but at least 22: a height of 30 gives 28, and one of
    // 18 gives 22.
    options.standardItemHeight = std::max(getHeight(), 24) - 2;
    options.visibleItemId = current;
    // The result arrives later, when the box may be gone, hence the SafePointer. menuActive_ is
    // cleared before the selection changes, so a listener can open the popup again, and
    // setSelectedId comes last because a listener may destroy the box. A result of 0 leaves the
    // selection alone.
    menu.showMenuAsync(options, [self = SafePointer<ComboBox>(this)](int result) {
        if (self == nullptr)
            return;
        self->menuActive_ = false;
        self->repaint();
        if (result != 0)
            self->setSelectedId(result, notifyNow);
    });
}

void ComboBox::hidePopup() {
    // menuActive_ isn't touched here; the menu's callback clears it.
    if (menuActive_)
        PopupMenu::dismissAllActiveMenus();
}

int ComboBox::arrowWidth() const {
    // As wide as the box is high, but at most a quarter of its width, then held between 8 and 24.
    // A box of 120 by 22 gives 22, and one 20 wide gives 8.
    return std::min(24, std::max(8, std::min(getHeight(), getWidth() / 4)));
}

// ---- Mouse, keys and look ----

void ComboBox::mouseDown(const MouseEvent& e) {
    if (!isEnabled() || isPopupMenuClick(e.mods))
        return;
    if (menuActive_)
        PopupMenu::dismissAllActiveMenus();
    else
        showPopup();
}

void ComboBox::mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) {
    if (!scrollWheelEnabled_ || menuActive_) {
        Component::mouseWheelMove(e, wheel);
        return;
    }
    const int last = getNumItems() - 1;
    const int index = getSelectedItemIndex() + (wheel.deltaY < 0.0f ? 1 : -1);
    // Clamped, so the wheel stops at either end instead of wrapping. With nothing selected the
    // index is -1, and either direction lands on choice 0; with no choices at all, getItemId(0)
    // gives 0.
    setSelectedId(getItemId(std::max(0, std::min(index, last))), notifyNow);
}

void ComboBox::stepChoice(int direction) {
    const auto choices = selectableItems();
    const int current = indexOfItemId(getSelectedId());
    if (direction < 0 && current < 0)
        return;
    // Skips disabled choices and doesn't wrap. With nothing selected, a downward step starts at
    // choice 0. With the middle one of three disabled, stepping down from 0 passes 1 and selects
    // 2. The return follows at once because a listener may clear the items that these pointers
    // refer to.
    for (int i = current + direction; i >= 0 && i < int(choices.size()); i += direction)
        if (choices[std::size_t(i)]->isEnabled) {
            setSelectedId(choices[std::size_t(i)]->id, notifyNow);
            return;
        }
}

// The arrow keys count as handled even when there is no choice left to step to, so they don't
// travel on to other components.
bool ComboBox::keyPressed(const KeyPress& key) {
    switch (key.getKeyCode()) {
        case KeyPress::upKey:
        case KeyPress::leftKey:
            stepChoice(-1);
            return true;
        case KeyPress::downKey:
        case KeyPress::rightKey:
            stepChoice(1);
            return true;
        case KeyPress::returnKey:
        case KeyPress::spaceKey:
            showPopup();
            return true;
        default:
            return false;
    }
}

void ComboBox::paint(Graphics& g) {
    LookAndFeel& lf = lookAndFeelOf(*this);
    const int a = arrowWidth();
    lf.drawComboBox(g, getWidth(), getHeight(), menuActive_, {getWidth() - a, 0, a, getHeight()}, *this);
    // The hint is painted by the box itself, not put into the label, so getText() never returns
    // it. It uses the label's bounds and justification to sit where real text would.
    if (!label_->getText().isEmpty() || textWhenNothingSelected_.isEmpty())
        return;
    g.setColour(findColour(ColourId::comboBoxText).withMultipliedAlpha(0.5f));
    g.setFont(lf.getComboBoxFont(*this));
    const Rectangle<int> b = label_->getBounds();
    const float w = float(std::max(b.width - 10, 0));
    g.drawText(textWhenNothingSelected_.toStringView(),
               {float(b.x) + (float(b.width) - w) / 2, float(b.y), w, float(b.height)}, label_->getJustificationType(),
               true);
}

void ComboBox::resized() {
    const int a = arrowWidth();
    // The label ends where the arrow begins: at 120 by 24 the arrow takes 24, and the label runs
    // from x 1 for 95 pixels, up to 96. The max calls keep a tiny box from giving negative sizes.
    label_->setBounds(1, 1, std::max(0, getWidth() - a - 1), std::max(0, getHeight() - 2));
    label_->setFont(lookAndFeelOf(*this).getComboBoxFont(*this));
    label_->repaint();
}

void ComboBox::colourChanged() {
    label_->setColour(ColourId::labelBackground, Colour());
    // The label holds its own copy of the text colour, so this has to run again whenever the box's
    // colour changes.
    label_->setColour(ColourId::labelText, findColour(ColourId::comboBoxText, true));
    label_->setColour(ColourId::labelOutline, Colour());
}

void ComboBox::lookAndFeelChanged() {
    colourChanged();
    // The label's font comes from the look and feel too, and resized() is where it is fetched.
    resized();
}

std::unique_ptr<AccessibilityHandler> ComboBox::createAccessibilityHandler() {
    auto handler =
        std::make_unique<ValueAccessibilityHandler>(*this, kComboBoxRole, [this] { return label_->getText(); });
    // The press action opens the same menu as a click, and does nothing if the box is gone by then
    // or the menu is already open.
    handler->addAction(AccessibilityActionType::press, [self = SafePointer<ComboBox>(this)] {
        if (self != nullptr)
            self->showPopup();
    });
    return handler;
}

}  // namespace morvel
