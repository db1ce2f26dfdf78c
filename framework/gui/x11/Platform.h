#pragma once
// The X11 platform services behind NativePlatform: screens from RandR monitors and the work
// area, the pointer position, the application identity on every top-level window, and the
// native cursors; windows are X11Views.
#include <cstdint>
#include <optional>

#include "framework/gui/NativePlatform.h"
#include "framework/gui/x11/internal/Xlib.h"

namespace morvel::x11 {

class Platform final : public NativePlatform {
public:
    static Platform& get();

    std::vector<NativeDisplay> displays() override;
    Point<float> mousePosition() override;
    void setApplicationIdentity(const String& name, const Image& icon) override;
    std::unique_ptr<NativeView> createWindow(const WindowOptions& options, NativeViewListener* listener) override;
    std::unique_ptr<NativeView> createChild(void* parentView, float width, float height,
                                            NativeViewListener* listener) override;
    void simulateAppActivation(bool active) override;
    void setModalShown(bool shown) override;
    // Only while a compositing manager runs.
    bool supportsTransparentWindows() override;
};

// Desktop points per device pixel (Xft.dpi, else the XSETTINGS manager's, else 1).
float desktopScale();
// The primary monitor's top-left on the root: desktop coordinates start there.
Point<int> desktopOrigin();
// The monitor holding a root point (the primary, else the first, when none does).
Rectangle<int> monitorAt(Point<int> rootPoint);
// The refresh rate of the XRandR mode shown at a root point; 0 when unknown.
double refreshRateAt(Point<int> rootPoint);
// Whether a running window manager (its _NET_SUPPORTING_WM_CHECK window still there) lists the
// atom in _NET_SUPPORTED.
bool windowManagerSupports(const char* atomName);
// Whether a compositing manager runs on the screen (owns its _NET_WM_CM_S<n> selection): only
// then do the alpha channels of windows reach the screen.
bool compositingManagerRunning();
// An integer the XSETTINGS manager holds by that name.
std::optional<std::int32_t> xsettingInteger(const char* name);

// The native cursor of a kind: the cursor theme's, else X's font cursor (0 without a display).
::Cursor nativeCursor(morvel::Cursor cursor);
// The theme name of a kind ("default", "pointer", "text", ...).
const char* cursorName(morvel::Cursor cursor);

// The _NET_WM_ICON cardinals of an image: width, height, then each pixel as non-premultiplied
// ARGB, rows top to bottom.
std::vector<unsigned long> iconCardinals(const Image& icon);

}  // namespace morvel::x11
