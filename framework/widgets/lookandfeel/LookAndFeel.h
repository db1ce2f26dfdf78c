#pragma once
// How every standard widget draws and measures itself: one polymorphic object with the drawing
// and metric operations of all widgets and a map of colours by id that the dark theme fills
// once (nothing else writes it; components override single colours on themselves). A widget
// draws through lookAndFeelOf(itself): the look-and-feel set on it or an ancestor, else the
// process-wide default, which is the built-in dark theme unless another one is registered.
//
// The metric operations are here, the default drawing of each widget group in its own
// DefaultDrawing*.cpp, that of sliders and tab bars in LookAndFeelSliders.cpp.
#include <map>

#include "framework/graphics/colour/Colour.h"
#include "framework/graphics/fonts/Font.h"
#include "framework/graphics/geometry/Justification.h"
#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/gui/LookAndFeelBase.h"

namespace morvel {

class AlertWindow;
class Button;
class ComboBox;
class Component;
class DrawableButton;
class Graphics;
class GroupComponent;
class Label;
class ProgressBar;
class ScrollBar;
class Slider;
class TabBarButton;
class TabbedButtonBar;
class TableHeaderComponent;
class TextButton;
class TextEditor;
class ToggleButton;

class LookAndFeel : public LookAndFeelBase {
public:
    static constexpr float kDefaultFontHeight = 14.0f;

    // Filled by the dark theme.
    LookAndFeel();
    ~LookAndFeel() override;

    // The default when it is a LookAndFeel, else the built-in one.
    static LookAndFeel& getDefaultLookAndFeel();
    static void setDefaultLookAndFeel(LookAndFeel* lookAndFeel) { LookAndFeelBase::setDefaultLookAndFeel(lookAndFeel); }
    // The built-in dark theme, made on first use (safe against concurrent first calls).
    static LookAndFeel& getBuiltIn();

    const std::map<int, Colour>& getColourMap() const { return colours_; }
    std::optional<Colour> getWindowBackgroundColour(const Component& window) const override;

    // ---- The operations, in slot order ----
    virtual Font getDefaultFont() const;
    virtual void drawButtonBackground(Graphics& g, Button& button, Colour backgroundColour, bool highlighted,
                                      bool down);
    virtual Font getTextButtonFont(TextButton& button, int buttonHeight);
    virtual void drawButtonText(Graphics& g, TextButton& button, bool highlighted, bool down);
    virtual void drawToggleButton(Graphics& g, ToggleButton& button, bool highlighted, bool down);
    virtual void drawTickBox(Graphics& g, Component& component, Rectangle<float> area, bool ticked, bool enabled,
                             bool highlighted, bool down);
    virtual void drawDrawableButton(Graphics& g, DrawableButton& button, bool highlighted, bool down);
    virtual void drawLinearSlider(Graphics& g, Rectangle<int> area, float sliderPos, float minSliderPos,
                                  float maxSliderPos, Slider& slider);
    virtual void drawRotarySlider(Graphics& g, Rectangle<int> area, float proportion, float startAngle, float endAngle,
                                  Slider& slider);
    virtual int getSliderThumbRadius(Slider& slider);
    virtual Font getSliderTextBoxFont(Slider& slider);
    virtual void drawLabel(Graphics& g, Label& label);
    virtual Font getLabelFont(Label& label);
    virtual void fillTextEditorBackground(Graphics& g, int width, int height, TextEditor& editor);
    virtual void drawTextEditorOutline(Graphics& g, int width, int height, TextEditor& editor);
    virtual void drawComboBox(Graphics& g, int width, int height, bool down, Rectangle<int> arrowArea, ComboBox& box);
    virtual Font getComboBoxFont(ComboBox& box);
    virtual void drawPopupMenuBackground(Graphics& g, int width, int height);
    virtual void drawPopupMenuItem(Graphics& g, Rectangle<int> area, bool isSeparator, bool isActive,
                                   bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text,
                                   const String& shortcutText, Colour textColour);
    virtual void drawPopupMenuSectionHeader(Graphics& g, Rectangle<int> area, const String& name);
    virtual Font getPopupMenuFont();
    virtual void getIdealPopupMenuItemSize(const String& text, bool isSeparator, int standardHeight, int& width,
                                           int& height);
    virtual void drawPopupMenuUpDownArrow(Graphics& g, int width, int height, bool isScrollUpArrow);
    virtual void drawScrollbar(Graphics& g, ScrollBar& bar, Rectangle<int> area, bool isVertical, int thumbStart,
                               int thumbSize, bool highlighted, bool down);
    virtual int getDefaultScrollbarWidth();
    virtual void drawTableHeaderBackground(Graphics& g, TableHeaderComponent& header);
    virtual void drawTableHeaderColumn(Graphics& g, TableHeaderComponent& header, const String& name, int columnId,
                                       int width, int height, bool highlighted, bool dragging, int sortDirection);
    virtual void drawTreeviewPlusMinusBox(Graphics& g, Rectangle<float> area, Colour background, bool isOpen,
                                          bool highlighted);
    virtual void drawTabButton(Graphics& g, TabBarButton& button, bool highlighted, bool down);
    virtual int getTabButtonBestWidth(TabBarButton& button, int tabDepth);
    virtual void drawTabbedButtonBarBackground(Graphics& g, TabbedButtonBar& bar);
    virtual void drawGroupComponentOutline(Graphics& g, int width, int height, const String& text,
                                           Justification justification, GroupComponent& group);
    virtual void drawProgressBar(Graphics& g, ProgressBar& bar, int width, int height, double progress,
                                 const String& text);
    virtual void drawCornerResizer(Graphics& g, int width, int height, bool highlighted, bool dragging);
    // Draws nothing: windows here have no drawn frame.
    virtual void drawResizableFrame(Graphics& g, int width, int height, int borderSize);
    virtual void drawTooltip(Graphics& g, const String& text, int width, int height);
    virtual Rectangle<int> getTooltipBounds(const String& text, Point<int> screenPos, Rectangle<int> parentArea);
    virtual void drawAlertBox(Graphics& g, AlertWindow& alert, Rectangle<int> textArea);
    virtual Font getAlertWindowTitleFont();
    virtual Font getAlertWindowMessageFont();
    virtual int getAlertWindowButtonHeight();
    virtual void drawFocusOutline(Graphics& g, Rectangle<float> area, float cornerSize);

protected:
    std::optional<Colour> lookUpColour(int colourId) const override;

private:
    friend class DefaultTheme;

    std::map<int, Colour> colours_;
    float defaultFontHeight_ = kDefaultFontHeight;
};

// The look-and-feel that draws the component: its own or an ancestor's when that is a
// LookAndFeel, else the default one.
LookAndFeel& lookAndFeelOf(const Component& component);

// Makes the dark theme the component layer's built-in default (every widget does it, so that a
// plain Component::findColour sees the theme once a widget exists).
void useWidgetsLookAndFeel();

}  // namespace morvel
