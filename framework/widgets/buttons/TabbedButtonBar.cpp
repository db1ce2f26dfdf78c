#include "framework/widgets/buttons/TabbedButtonBar.h"

#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

// ---- TabBarButton ----

TabBarButton::TabBarButton(const String& name, TabbedButtonBar& owner) : Button(name), owner_(owner) {
    setWantsKeyboardFocus(false);
}

int TabBarButton::getIndex() const {
    for (int i = 0; i < owner_.getNumTabs(); ++i)
        if (owner_.getTabButton(i) == this)
            return i;
    return -1;
}

bool TabBarButton::isFrontTab() const {
    return getIndex() == owner_.getCurrentTabIndex();
}

Colour TabBarButton::getTabBackgroundColour() const {
    return owner_.getTabBackgroundColour(getIndex());
}

int TabBarButton::getBestTabLength(int depth) {
    return lookAndFeelOf(*this).getTabButtonBestWidth(*this, depth);
}

void TabBarButton::paintButton(Graphics& g, bool highlighted, bool down) {
    lookAndFeelOf(*this).drawTabButton(g, *this, highlighted, down);
}

void TabBarButton::clicked(const ModifierKeys&) {
    owner_.setCurrentTabIndex(getIndex(), true);
}

// ---- TabbedButtonBar ----

TabbedButtonBar::TabbedButtonBar(Orientation orientation) : orientation_(orientation) {
    useWidgetsLookAndFeel();
    setInterceptsMouseClicks(false, true);
}

TabbedButtonBar::~TabbedButtonBar() {
    while (!tabs_.empty())
        tabs_.pop_back();
}

void TabbedButtonBar::addTab(const String& name, Colour backgroundColour, int insertIndex) {
    auto button = std::make_unique<TabBarButton>(name, *this);
    addAndMakeVisible(*button);
    if (insertIndex < 0 || insertIndex > getNumTabs())
        insertIndex = getNumTabs();
    tabs_.insert(tabs_.begin() + insertIndex, Tab{std::move(button), backgroundColour});
    if (currentTabIndex_ < 0) {
        currentTabIndex_ = 0;
        showCurrentTab();
    } else if (insertIndex <= currentTabIndex_) {
        ++currentTabIndex_;
        showCurrentTab();
    }
    resized();
}

void TabbedButtonBar::setTabName(int index, const String& name) {
    if (!isValid(index))
        return;
    TabBarButton& button = *tabs_[std::size_t(index)].button;
    button.setButtonText(name);
    button.setName(name);
    resized();
}

void TabbedButtonBar::removeTab(int index) {
    if (!isValid(index))
        return;
    tabs_.erase(tabs_.begin() + index);
    if (index < currentTabIndex_)
        --currentTabIndex_;
    else if (currentTabIndex_ >= getNumTabs())
        currentTabIndex_ = getNumTabs() - 1;
    showCurrentTab();
    resized();
    repaint();
}

void TabbedButtonBar::clearTabs() {
    while (!tabs_.empty())
        tabs_.pop_back();
    currentTabIndex_ = -1;
    repaint();
}

void TabbedButtonBar::setCurrentTabIndex(int index, bool sendChangeMessage) {
    if (!isValid(index) || index == currentTabIndex_)
        return;
    currentTabIndex_ = index;
    showCurrentTab();
    resized();
    if (!sendChangeMessage)
        return;
    const SafePointer<TabbedButtonBar> self(this);
    currentTabChanged(index, getCurrentTabName());
    if (self != nullptr && onCurrentTabChanged)
        onCurrentTabChanged(index, getCurrentTabName());
}

TabBarButton* TabbedButtonBar::getTabButton(int index) const {
    return isValid(index) ? tabs_[std::size_t(index)].button.get() : nullptr;
}

StringArray TabbedButtonBar::getTabNames() const {
    StringArray names;
    for (const Tab& tab : tabs_)
        names.add(tab.button->getButtonText());
    return names;
}

String TabbedButtonBar::getCurrentTabName() const {
    return isValid(currentTabIndex_) ? tabs_[std::size_t(currentTabIndex_)].button->getButtonText() : String();
}

Colour TabbedButtonBar::getTabBackgroundColour(int index) const {
    return isValid(index) ? tabs_[std::size_t(index)].colour : Colour();
}

void TabbedButtonBar::setTabBackgroundColour(int index, Colour colour) {
    if (!isValid(index))
        return;
    tabs_[std::size_t(index)].colour = colour;
    repaint();
}

void TabbedButtonBar::paint(Graphics& g) {
    lookAndFeelOf(*this).drawTabbedButtonBarBackground(g, *this);
}

void TabbedButtonBar::resized() {
    // At their best lengths, one after another; a row longer than the bar runs past its end.
    const int depth = isVertical() ? getWidth() : getHeight();
    int position = 0;
    for (Tab& tab : tabs_) {
        const int length = tab.button->getBestTabLength(depth);
        if (isVertical())
            tab.button->setBounds(0, position, getWidth(), length);
        else
            tab.button->setBounds(position, 0, length, getHeight());
        position += length;
    }
    repaint();
}

void TabbedButtonBar::currentTabChanged(int, const String&) {}

void TabbedButtonBar::showCurrentTab() {
    for (int i = 0; i < getNumTabs(); ++i)
        tabs_[std::size_t(i)].button->setToggleState(i == currentTabIndex_, noNotification);
}

}  // namespace morvel
