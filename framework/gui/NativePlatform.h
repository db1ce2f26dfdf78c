#pragma once
// The platform services the component layer calls: screens, the mouse position, the
// application identity, and the factory of native views. The platform layer installs its
// implementation; until then a headless one answers (no screens, no views), so windows exist
// without a display and still render to images.
#include <memory>
#include <vector>

#include "framework/core/String.h"
#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/image/Image.h"
#include "framework/gui/NativeView.h"

namespace morvel {

// One screen in desktop coordinates (origin at the primary screen's top-left, y downwards,
// points).
struct NativeDisplay {
    Rectangle<float> totalArea;
    Rectangle<float> userArea;  // without panels and docks
    float scale = 1.0f;
    bool isMain = false;
};

class NativePlatform {
public:
    virtual ~NativePlatform() = default;
    virtual std::vector<NativeDisplay> displays() = 0;
    virtual Point<float> mousePosition() = 0;
    virtual void setApplicationIdentity(const String& name, const Image& icon) = 0;
    virtual std::unique_ptr<NativeView> createWindow(const WindowOptions& options, NativeViewListener* listener) = 0;
    virtual std::unique_ptr<NativeView> createChild(void* parentView, float width, float height,
                                                    NativeViewListener* listener) = 0;
    virtual void simulateAppActivation(bool active) = 0;
    // Whether what lies behind a transparent window shows through it (on X11 only while a
    // compositing manager runs); true unless the platform knows otherwise.
    virtual bool supportsTransparentWindows() { return true; }
    // Whether a lasting modal component (an alert or a dialog, not a menu) is up: windows kept
    // above others then step down, so that the window holding it can come over them.
    virtual void setModalShown(bool) {}

    // The installed platform (the headless one until set).
    static NativePlatform& get();
    // Installs a platform (not owned); null returns to the headless one.
    static void set(NativePlatform* platform);
};

std::vector<NativeDisplay> getNativeDisplays();
Point<float> getNativeMousePosition();
void setNativeApplicationIdentity(const String& name, const Image& icon);

}  // namespace morvel
