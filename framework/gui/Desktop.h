#pragma once
// The process-wide services around the component tree: the screens, the windows on the
// desktop (the live window peers), the mouse position, the default look-and-feel and the
// application's identity.
#include <vector>

#include "framework/core/String.h"
#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/image/Image.h"

namespace morvel {

class Component;
class LookAndFeelBase;

class Displays {
public:
    struct Display {
        Rectangle<int> totalArea;
        Rectangle<int> userArea;  // without panels and docks
        float scale = 1.0f;
        bool isMain = false;
    };

    Displays() = default;
    explicit Displays(std::vector<Display> displays) : displays(std::move(displays)) {}

    // The first main display, else the first, else null.
    const Display* getPrimaryDisplay() const;
    // The first whose total area holds the point, else the primary one.
    const Display* getDisplayForPoint(Point<int> p) const;
    // The one the rectangle overlaps most (the first wins ties), else the primary one.
    const Display* getDisplayForRect(const Rectangle<int>& r) const;
    // The union of the total (or user) areas.
    Rectangle<int> getTotalBounds(bool userAreasOnly) const;

    std::vector<Display> displays;  // the main screen first, as the platform lists them
};

class Desktop {
public:
    static Desktop& getInstance();

    // Fresh from the platform; each coordinate rounded, halves away from zero.
    Displays getDisplays() const;
    // Each coordinate rounded down.
    Point<int> getMousePosition() const;
    int getNumComponents() const;
    Component* getComponent(int index) const;
    void setApplicationIdentity(const String& name, const Image& icon);
    // Whether a transparent window shows what is behind it; where not, its see-through
    // pixels come out opaque and a window that wants another outline asks for a shape.
    static bool supportsTransparentWindows();
    const Image& getApplicationIcon() const { return icon_; }
    static void setDefaultLookAndFeel(LookAndFeelBase* lookAndFeel);
    static LookAndFeelBase& getDefaultLookAndFeel();

private:
    Desktop() = default;
    Image icon_;
};

}  // namespace morvel
