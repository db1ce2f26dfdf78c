#include "framework/widgets/lookandfeel/DefaultTheme.h"

#include <cstdint>
#include <utility>

#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

namespace {

// Accent 0xff4f8cff, text 0xffe8e9ed, dim text 0xff9aa0ab, lines 0xff3d414b, raised surfaces
// 0xff2a2d35, menus and alerts 0xff24262d, windows 0xff1b1d22, input fields 0xff15171b.
// clang-format off
constexpr std::pair<int, std::uint32_t> kTheme[] = {
    {ColourId::textButtonBackground,       0xff2a2d35},
    {ColourId::textButtonBackgroundOn,     0xff4f8cff},
    {ColourId::textButtonText,             0xffe8e9ed},
    {ColourId::textButtonTextOn,           0xffffffff},
    {ColourId::toggleButtonText,           0xffe8e9ed},
    {ColourId::toggleButtonTick,           0xffffffff},
    {ColourId::toggleButtonTickDisabled,   0xff9aa0ab},
    {ColourId::drawableButtonText,         0xffe8e9ed},
    {ColourId::drawableButtonTextOn,       0xffffffff},
    {ColourId::drawableButtonBackground,   0x00000000},
    {ColourId::drawableButtonBackgroundOn, 0xff4f8cff},
    {ColourId::labelBackground,            0x00000000},
    {ColourId::labelText,                  0xffe8e9ed},
    {ColourId::labelOutline,               0x00000000},
    {ColourId::labelEditorBackground,      0xff15171b},
    {ColourId::labelEditorText,            0xffe8e9ed},
    {ColourId::labelEditorOutline,         0xff4f8cff},
    {ColourId::textEditorBackground,       0xff15171b},
    {ColourId::textEditorText,             0xffe8e9ed},
    {ColourId::textEditorSelection,        0x6e4f8cff},
    {ColourId::textEditorSpare3,           0xffe8e9ed},
    {ColourId::textEditorOutline,          0xff3d414b},
    {ColourId::textEditorFocusOutline,     0xff4f8cff},
    {ColourId::textEditorSpare7,           0x38000000},
    {ColourId::sliderTrack,                0xff2a2d35},
    {ColourId::sliderThumb,                0xfff2f3f5},
    {ColourId::sliderValueTrack,           0xff4f8cff},
    {ColourId::sliderArcFill,              0xff4f8cff},
    {ColourId::sliderArcTrack,             0xff3d414b},
    {ColourId::sliderTextBoxText,          0xffe8e9ed},
    {ColourId::sliderTextBoxBackground,    0x00000000},
    {ColourId::sliderTextBoxSpare,         0x6e4f8cff},
    {ColourId::sliderTextBoxOutline,       0x00000000},
    {ColourId::comboBoxBackground,         0xff2a2d35},
    {ColourId::comboBoxText,               0xffe8e9ed},
    {ColourId::comboBoxOutline,            0xff3d414b},
    {ColourId::comboBoxSpare,              0xff2a2d35},
    {ColourId::comboBoxArrow,              0xff9aa0ab},
    {ColourId::comboBoxFocusOutline,       0xff4f8cff},
    {ColourId::popupMenuBackground,        0xff24262d},
    {ColourId::popupMenuText,              0xffe8e9ed},
    {ColourId::popupMenuHeaderText,        0xff9aa0ab},
    {ColourId::popupMenuHighlight,         0xff4f8cff},
    {ColourId::popupMenuHighlightText,     0xffffffff},
    {ColourId::spare0300,                  0x00000000},
    {ColourId::scrollBarThumb,             0xff5b606b},
    {ColourId::scrollBarTrack,             0x00000000},
    {ColourId::spare2800,                  0xff15171b},
    {ColourId::spare2810,                  0xff3d414b},
    {ColourId::spare2820,                  0xffe8e9ed},
    {ColourId::tableHeaderText,            0xff9aa0ab},
    {ColourId::tableHeaderBackground,      0xff2a2d35},
    {ColourId::tableHeaderOutline,         0xff3d414b},
    {ColourId::tableHeaderHighlight,       0xff333743},
    {ColourId::spare0500,                  0xff15171b},
    {ColourId::spare0501,                  0xff3d414b},
    {ColourId::spare0502,                  0xff4f8cff},
    {ColourId::spare0503,                  0x5a4f8cff},
    {ColourId::spare0504,                  0x00000000},
    {ColourId::spare0505,                  0x00000000},
    {ColourId::tabBarOutline,              0xff3d414b},
    {ColourId::tabText,                    0xff9aa0ab},
    {ColourId::tabFrontIndicator,          0xff4f8cff},
    {ColourId::tabFrontText,               0xffe8e9ed},
    {ColourId::tabSpare00,                 0xff1b1d22},
    {ColourId::tabSpare01,                 0xff3d414b},
    {ColourId::groupOutline,               0xff3d414b},
    {ColourId::groupText,                  0xff9aa0ab},
    {ColourId::progressBarBackground,      0xff2a2d35},
    {ColourId::progressBarFill,            0xff4f8cff},
    {ColourId::tooltipBackground,          0xf0303340},
    {ColourId::tooltipText,                0xffe8e9ed},
    {ColourId::tooltipOutline,             0xff3d414b},
    {ColourId::alertBackground,            0xff24262d},
    {ColourId::alertText,                  0xffe8e9ed},
    {ColourId::alertOutline,               0xff3d414b},
    {ColourId::windowBackground,           0xff1b1d22},
};
// clang-format on

static_assert(std::size(kTheme) == DefaultTheme::kNumColours);

}  // namespace

void DefaultTheme::apply(LookAndFeel& lookAndFeel) {
    for (const auto& [id, argb] : kTheme)
        lookAndFeel.colours_[id] = Colour(argb);
}

}  // namespace morvel
