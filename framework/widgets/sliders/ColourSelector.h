#pragma once
// A colour picker: any combination of a preview, a hex text field, a saturation/brightness
// square for the current hue with a hue strip beside it, an alpha strip and a grid of swatches.
// The colour is held as hue, saturation, brightness and alpha (0..1 each), so greys keep their
// hue; every change the user makes is reported to onColourChange and the listeners, at once.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/graphics/image/Image.h"
#include "framework/gui/Component.h"
#include "framework/widgets/internal/ListenerList.h"
#include "framework/widgets/values/NotificationType.h"

namespace morvel {

class TextEditor;

class ColourSelector : public Component {
public:
    static constexpr std::int32_t kColourSelectorRole = 23;
    static constexpr Colour kDefaultBackground{0xff1b1d22};
    static constexpr Colour kDefaultOutline{0xff3d414b};

    enum Flags : std::int32_t {
        showPreview = 1,
        showHexField = 2,
        showAlpha = 4,
        showColourSpace = 8,
        showSwatches = 16,
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void colourSelectorChanged(ColourSelector&) {}
    };

    // The marker, strip thumbs and swatches; a look-and-feel may implement it as well.
    class LookAndFeelMethods {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual void drawColourSpaceMarker(Graphics& g, Point<float> centre, Colour colour, ColourSelector& selector);
        virtual void drawColourStripThumb(Graphics& g, Rectangle<float> strip, float position,
                                          ColourSelector& selector);
        virtual void drawSwatch(Graphics& g, Rectangle<float> area, Colour colour, bool isSelected,
                                ColourSelector& selector);
    };

    std::function<void(Colour)> onColourChange;

    ColourSelector(std::int32_t flags, int edgeGap, int gap);
    ~ColourSelector() override;

    Colour getCurrentColour() const;
    void setCurrentColour(Colour colour, NotificationType notification);
    // The hue wraps into 0..1; saturation and brightness are clamped.
    void setHSV(float hue, float saturation, float brightness, NotificationType notification);
    void setAlpha(float alpha, NotificationType notification);
    float getHue() const { return hue_; }
    float getSaturation() const { return saturation_; }
    float getBrightness() const { return brightness_; }
    float getAlpha() const { return alpha_; }

    void addListener(Listener* listener) { listeners_.add(listener); }
    void removeListener(Listener* listener) { listeners_.remove(listener); }

    void setSwatchColours(std::vector<Colour> colours);
    const std::vector<Colour>& getSwatchColours() const { return swatchColours_; }
    // Empty for an index out of range.
    Rectangle<int> getSwatchBounds(int index) const;

    // "#RRGGBB", or "#AARRGGBB" with the alpha strip and a translucent colour.
    String getHexString() const;
    // "#rgb", "#rrggbb" or "#aarrggbb" ("#" optional, spaces and tabs around); else none.
    static std::optional<Colour> parseHexString(const String& text);
    void commitHexField();
    // Nothing while the field has the keyboard focus, so typing is never overwritten.
    void updateHexField();
    TextEditor* getHexField() const { return hexField_.get(); }

    Rectangle<int> getPreviewArea() const { return previewArea_; }
    Rectangle<int> getHexFieldArea() const { return hexFieldArea_; }
    Rectangle<int> getColourSpaceArea() const { return colourSpaceArea_; }
    Rectangle<int> getHueStripArea() const { return hueStripArea_; }
    Rectangle<int> getAlphaStripArea() const { return alphaStripArea_; }
    Rectangle<int> getSwatchArea() const { return swatchArea_; }
    // The cached pictures of the square and the strip (null until painted).
    const Image& getSpaceImage() const { return spaceImage_; }
    const Image& getHueImage() const { return hueImage_; }
    // Looked up on the selector and its ancestors, then the look-and-feel's map, else the defaults.
    Colour getBackgroundColour() const;
    Colour getOutlineColour() const;

    LookAndFeelMethods& methods() const;

    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseUp(const MouseEvent&) override { dragTarget_ = 0; }
    void paint(Graphics& g) override;
    void resized() override;
    std::unique_ptr<AccessibilityHandler> createAccessibilityHandler() override;

private:
    void changed(NotificationType notification);
    void applyDrag(Point<float> point);
    void renderSpaceImage();
    void renderHueImage();
    Colour lookUp(int colourId, Colour fallback) const;

    std::int32_t flags_;
    int edgeGap_, gap_;
    float hue_ = 0.0f, saturation_ = 0.0f, brightness_ = 1.0f, alpha_ = 1.0f;
    std::vector<Colour> swatchColours_;
    std::unique_ptr<TextEditor> hexField_;
    ListenerList<Listener> listeners_;
    Rectangle<int> previewArea_, hexFieldArea_, colourSpaceArea_, hueStripArea_, alphaStripArea_, swatchArea_;
    std::vector<Rectangle<int>> swatchRects_;
    int dragTarget_ = 0;  // 0 none, 1 colour space, 2 hue strip, 3 alpha strip
    Image spaceImage_, hueImage_;
    float spaceImageHue_ = -1.0f;
};

}  // namespace morvel
