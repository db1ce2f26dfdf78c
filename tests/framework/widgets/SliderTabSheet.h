/*
 * Builds a fixed 510 by 380 component whose constructor walks two tables, one of slider styles and
 * one of tab orientations, and turns each row into a visible child. The two vectors own these
 * children. Positions, values, tab names and colours are constants, so two sheets built separately
 * hold the same content.
 */
#pragma once
// Every slider style and tab orientation on one sheet: the default drawing's golden pictures
// and its OpenGL comparison draw the same one.
#include <memory>
#include <vector>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/buttons/TabbedButtonBar.h"
#include "framework/widgets/sliders/Slider.h"

namespace widgettest {

struct SliderTabSheet : morvel::Component {
    SliderTabSheet() {
        using namespace morvel;
        setBounds(0, 0, 510, 380);
        setOpaque(true);
        const struct {
            Slider::SliderStyle style;
            Rectangle<int> bounds;
            bool enabled;
        } places[] = {
            {Slider::linearHorizontal, {10, 10, 180, 24}, true},
            {Slider::linearHorizontal, {10, 40, 180, 14}, false},
            {Slider::linearVertical, {200, 10, 24, 120}, true},
            {Slider::linearBar, {10, 60, 180, 20}, true},
            {Slider::linearBarVertical, {230, 10, 20, 120}, true},
            {Slider::rotary, {260, 10, 60, 60}, true},
            {Slider::rotaryVerticalDrag, {330, 10, 60, 60}, false},
            {Slider::twoValueHorizontal, {10, 90, 180, 20}, true},
            {Slider::threeValueHorizontal, {10, 115, 180, 20}, true},
        };
        for (const auto& s : places) {
            auto& slider = *sliders.emplace_back(std::make_unique<Slider>(s.style, Slider::noTextBox));
            slider.setBounds(s.bounds);
            // The limits go in before the value, so 6.5 lands between 2 and 8 and the three-value
            // style has three separate positions to show. Single-value styles get the same calls.
            slider.setMaxValue(8.0, noNotification);
            slider.setMinValue(2.0, noNotification);
            slider.setValue(6.5, noNotification);
            slider.setEnabled(s.enabled);
            addAndMakeVisible(slider);
        }
        const struct {
            TabbedButtonBar::Orientation orientation;
            Rectangle<int> bounds;
        } barPlaces[] = {{TabbedButtonBar::tabsAtTop, {10, 150, 260, 28}},
                         {TabbedButtonBar::tabsAtBottom, {10, 190, 260, 28}},
                         {TabbedButtonBar::tabsAtLeft, {300, 90, 90, 280}},
                         {TabbedButtonBar::tabsAtRight, {410, 90, 90, 280}}};
        for (const auto& b : barPlaces) {
            auto& bar = *bars.emplace_back(std::make_unique<TabbedButtonBar>(b.orientation));
            bar.setBounds(b.bounds);
            bar.addTab("Video", Colour(0), -1);
            bar.addTab("Audio", Colour(0), -1);
            bar.addTab("Effects", Colour(0xff2a4d3a), -1);
            // The bottom bar selects Effects, the tab with a colour of its own; the other bars
            // select Audio, so the sheet shows a current tab of both kinds.
            bar.setCurrentTabIndex(b.orientation == TabbedButtonBar::tabsAtBottom ? 2 : 1, false);
            addAndMakeVisible(bar);
        }
    }
    // The fill has alpha 0xff and covers the whole sheet, as setOpaque(true) promises.
    void paint(morvel::Graphics& g) override { g.fillAll(morvel::Colour(0xff202225)); }
    // Members are destroyed before the Component base, so the children go while their parent still
    // exists.
    std::vector<std::unique_ptr<morvel::Slider>> sliders;
    std::vector<std::unique_ptr<morvel::TabbedButtonBar>> bars;
};

}  // namespace widgettest
