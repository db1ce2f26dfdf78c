// The default look of labels and text editors: the label's fitted text and frame, the editor's
// rounded field and its outline, wider while it has the focus.
#include <algorithm>

#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/lookandfeel/internal/DrawingHelpers.h"
#include "framework/widgets/text/Label.h"
#include "framework/widgets/text/TextEditor.h"

namespace morvel {

using namespace drawing;

namespace {

constexpr float kFieldRadius = 3.0f;

}  // namespace

void LookAndFeel::drawLabel(Graphics& g, Label& label) {
    const Colour background = label.findColour(ColourId::labelBackground);
    if (!background.isTransparent()) {
        g.setColour(background);
        g.fillRect(label.getLocalBounds());
    }
    const float alpha = enabledAlpha(label);
    Colour outline = label.findColour(ColourId::labelOutline);
    if (!label.isBeingEdited()) {
        const Font font = label.getFont();
        const Label::Border& b = label.getBorderSize();
        const Rectangle<int> area{b.left, b.top, std::max(label.getWidth() - b.left - b.right, 0),
                                  std::max(label.getHeight() - b.top - b.bottom, 0)};
        const int lines = std::max(1, int(float(area.height) / std::max(font.getHeight(), 1.0f)));
        g.setColour(label.findColour(ColourId::labelText).withMultipliedAlpha(alpha));
        g.setFont(font);
        g.drawFittedText(label.getText().toStringView(), area, label.getJustificationType(), lines,
                         label.getMinimumHorizontalScale());
        outline = outline.withMultipliedAlpha(alpha);
    } else if (!label.isEnabled()) {
        // No colour of its own there: the disabled one, as the text would have it.
        outline = outline.withMultipliedAlpha(alpha);
    }
    if (outline.isTransparent())
        return;
    g.setColour(outline);
    g.drawRect(localArea(label), 1.0f);
}

void LookAndFeel::fillTextEditorBackground(Graphics& g, int width, int height, TextEditor& editor) {
    g.setColour(editor.findColour(ColourId::textEditorBackground));
    g.fillRoundedRectangle({0.0f, 0.0f, float(width), float(height)}, kFieldRadius);
}

void LookAndFeel::drawTextEditorOutline(Graphics& g, int width, int height, TextEditor& editor) {
    if (!editor.isEnabled())
        return;
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    const Colour colour = editor.findColour(focused ? ColourId::textEditorFocusOutline : ColourId::textEditorOutline);
    if (colour.isTransparent())
        return;
    g.setColour(colour);
    drawHalfPixelOutline(g, {0.0f, 0.0f, float(width), float(height)}, kFieldRadius, focused ? 1.5f : 1.0f);
}

}  // namespace morvel
