/*
 * Draws the main window's own title bar and handles the mouse on it: workspace tabs, window
 * buttons, dragging and maximising. Painting also records the area of each tab, and mouseDown
 * tests clicks against those areas, so the tabs react only after a first paint. A press is sorted
 * in a fixed order, first button, then tab, then window drag, and its outcome is kept in
 * pressedButton or draggingWindow until release. The maximised state is a flag of this class with
 * a remembered position and size, separate from the window's full screen state, and toggling or
 * dragging has to keep them in step.
 */
#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/mainwindow/window/MainComponent.h"
#include "framework/graphics/paths/Path.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/Desktop.h"
#include "framework/widgets/windows/DocumentWindow.h"

namespace ardel {

namespace {

constexpr morvel::Colour kBackground{0xff0f0f0f};
constexpr morvel::Colour kBand{0xff161616};
constexpr morvel::Colour kText{0xfff0f0f0};
constexpr morvel::Colour kOtherTab{0xff8f8f8f};
constexpr morvel::Colour kUnderline{0xff2d8ceb};
constexpr morvel::Colour kProjectTitle{0xff8a8a8a};
constexpr morvel::Colour kGlyph{0xffc8c8c8};
constexpr morvel::Colour kCloseHover{0xffe81123};
constexpr morvel::Colour kButtonHover{0x22ffffff};
// Distance from the right edge to the first window button. Four buttons fill this strip exactly
// when each is 46 wide.
constexpr int kButtonsFromRight = 184;
// The last row of mouse positions that counts as title bar: 33 is still inside, 34 is not.
constexpr int kLowestTitleBarY = 33;
// How far the mouse may stray on either axis before a drag pulls the window out of its maximised
// state.
constexpr float kDragSlack = 4.0f;

// A built-in workspace: its untranslated tab name and the ratio for each of the four docking
// splits. The position in kWorkspaces is the workspace index used by the tabs, by setWorkspace and
// by the Window menu.
struct Workspace {
    const char* name;
    float right, main, top, bottom;
};
// clang-format off
constexpr Workspace kWorkspaces[] = {
    {"Editing", 0.8f,  0.5f,  0.5f,  0.3f},
    {"Color",   0.74f, 0.62f, 0.36f, 0.25f},
    {"Effects", 0.8f,  0.55f, 0.45f, 0.25f},
    {"Audio",   0.82f, 0.42f, 0.5f,  0.22f},
};
// clang-format on

morvel::DocumentWindow* documentWindow(const morvel::Component& c) {
    return dynamic_cast<morvel::DocumentWindow*>(const_cast<morvel::Component*>(c.getTopLevelComponent()));
}

void paintLogo(morvel::Graphics& g) {
    morvel::Path blue, violet;
    blue.addQuadrilateral({10.0f, 9.0f}, {22.5f, 9.0f}, {18.5f, 25.0f}, {10.0f, 25.0f});
    violet.addQuadrilateral({25.0f, 10.0f}, {32.0f, 10.0f}, {32.0f, 26.0f}, {21.0f, 26.0f});
    g.setColour(morvel::Colour(0xff35a8ea));
    g.fillPath(blue);
    g.setColour(morvel::Colour(0xffc456d0));
    g.fillPath(violet);
    g.setColour(morvel::Colour(0xffffffff));
    g.drawLine(24.2f, 7.0f, 19.6f, 27.0f, 1.3f);
}

// Right-aligned in `area`; a name too long gives way to the ellipsis, the modified mark never.
void paintProjectTitle(morvel::Graphics& g, std::string_view title, bool modified, morvel::Rectangle<float> area) {
    constexpr std::string_view kMark = " *";
    // The mark is split off only if the title really ends with it, so a title without it is drawn
    // whole even when modified is set. Its width is measured in the current font, which the caller
    // must therefore set first.
    std::string_view name = title;
    float markWidth = 0.0f;
    if (modified && title.ends_with(kMark)) {
        name.remove_suffix(kMark.size());
        markWidth = g.getCurrentFont().getStringWidth(kMark);
        g.drawText(kMark, area, morvel::Justification::centredRight, false);
    }
    // The name gets what the mark leaves over, so its right edge meets the mark: with a mark 8
    // wide, 342 of 350 remain. The lower limit of 0 keeps the width from going negative.
    g.drawText(name, area.withSize(std::max(0.0f, area.width - markWidth), area.height),
               morvel::Justification::centredRight, true);
}

// Draws a button's symbol around the horizontal centre cx in the current colour. The vertical
// positions are fixed, so they suit one title bar height only.
void paintGlyph(morvel::Graphics& g, MainComponent::WindowButton b, float cx, bool fullScreen, bool maximised) {
    switch (b) {
        case MainComponent::fullScreenButton:
            if (!fullScreen) {
                // Corner marks pointing outward: (corner x, corner y, arm x direction, arm y direction).
                const float corners[4][4] = {{cx - 5.5f, 11.5f, 1.0f, 1.0f},
                                             {cx - 5.5f, 22.5f, 1.0f, -1.0f},
                                             {cx + 5.5f, 11.5f, -1.0f, 1.0f},
                                             {cx + 5.5f, 22.5f, -1.0f, -1.0f}};
                for (const auto& c : corners) {
                    // Each corner gets one horizontal and one vertical arm, 3 long. With cx = 100
                    // the first corner lies at 94.5, 11.5 and its arms end at x = 97.5 and y =
                    // 14.5.
                    g.drawLine(c[0], c[1], c[0] + 3.0f * c[2], c[1], 1.2f);
                    g.drawLine(c[0], c[1], c[0], c[1] + 3.0f * c[3], 1.2f);
                }
            } else {
                // The same four strokes are mirrored around cx by the sign of side, giving corners
                // that sit near the centre with their arms pointing away from it.
                for (const float side : {-1.0f, 1.0f}) {
                    g.drawLine(cx + 2.0f * side, 15.0f, cx + 5.0f * side, 15.0f, 1.2f);
                    g.drawLine(cx + 2.0f * side, 15.0f, cx + 2.0f * side, 12.0f, 1.2f);
                    g.drawLine(cx + 2.0f * side, 19.0f, cx + 5.0f * side, 19.0f, 1.2f);
                    g.drawLine(cx + 2.0f * side, 19.0f, cx + 2.0f * side, 22.0f, 1.2f);
                }
            }
            break;
        case MainComponent::minimiseButton:
            g.fillRect(morvel::Rectangle<float>{cx - 5.0f, 17.0f, 10.0f, 1.0f});
            break;
        case MainComponent::maximiseButton:
            if (!maximised) {
                g.drawRect(morvel::Rectangle<float>{cx - 5.0f, 12.0f, 10.0f, 10.0f}, 1.0f);
            } else {
                // A smaller square with two lines above and to the right of it, which read as a
                // second window behind.
                g.drawRect(morvel::Rectangle<float>{cx - 5.0f, 14.0f, 8.0f, 8.0f}, 1.0f);
                g.drawLine(cx - 3.0f, 12.0f, cx + 5.0f, 12.0f, 1.0f);
                g.drawLine(cx + 5.0f, 12.0f, cx + 5.0f, 20.0f, 1.0f);
            }
            break;
        case MainComponent::closeButton:
            g.drawLine(cx - 5.0f, 12.0f, cx + 5.0f, 22.0f, 1.2f);
            g.drawLine(cx + 5.0f, 12.0f, cx - 5.0f, 22.0f, 1.2f);
            break;
        case MainComponent::noButton:
            break;
    }
}

// The name of a button for the log. Any value not listed, noButton included, yields "close", so
// callers must rule out noButton first.
const char* buttonName(MainComponent::WindowButton b) {
    switch (b) {
        case MainComponent::fullScreenButton:
            return "fullscreen";
        case MainComponent::minimiseButton:
            return "minimise";
        case MainComponent::maximiseButton:
            return "maximise";
        default:
            return "close";
    }
}

}  // namespace

void MainComponent::paint(morvel::Graphics& g) {
    const float w = float(getWidth());
    // A window lower than the title bar gets a band cut to its height.
    const float h = float(std::min(getHeight(), kTitleBarHeight));
    g.fillAll(kBackground);
    g.setColour(kBand);
    g.fillRect(morvel::Rectangle<float>{0.0f, 0.0f, w, h});
    paintLogo(g);

    g.setColour(kText);
    g.setFont(theme::font(13.0f, true));
    g.drawText("Ardel", {38.0f, 0.0f, 60.0f, h}, morvel::Justification::centredLeft, false);

    // Rebuilt on each paint, since the areas depend on the window's width and the language. The
    // order must stay that of kWorkspaces, because mouseDown passes the position on as the
    // workspace index.
    workspaceTabs.clear();
    const morvel::Font regular = theme::font(12.0f);
    const morvel::Font bold = theme::font(12.0f, true);
    // The row begins 160 left of the middle, whatever the tabs measure: at a width of 1000 the
    // first tab starts at 340.
    float x = w * 0.5f - 160.0f;
    for (int i = 0; i < int(std::size(kWorkspaces)); ++i) {
        const morvel::String name = tr(kWorkspaces[i].name);
        // Measured in the regular font even for the current tab, which is drawn bold, so that
        // switching workspaces does not shift the tabs. The 24 is padding, 12 on each side.
        const float tabWidth = regular.getStringWidth(name.toStringView()) + 24.0f;
        const morvel::Rectangle<float> area{x, 0.0f, tabWidth, h};
        workspaceTabs.push_back({name, area});
        const bool current = i == workspace();
        g.setColour(current ? kText : kOtherTab);
        g.setFont(current ? bold : regular);
        g.drawText(name.toStringView(), area, morvel::Justification::centred, false);
        if (current) {
            g.setColour(kUnderline);
            g.fillRect(morvel::Rectangle<float>{x + 8.0f, h - 3.0f, tabWidth - 16.0f, 2.0f});
        }
        x += tabWidth + 4.0f;
    }

    g.setColour(kProjectTitle);
    g.setFont(theme::font(11.0f));
    // The area ends at w - 194, which leaves a gap of 10 before the window buttons at w - 184.
    paintProjectTitle(g, editor.title().toStringView(), editor.modified, {w - 544.0f, 0.0f, 350.0f, h});

    const bool fullScreen = isFullScreen();
    for (const WindowButton b : {fullScreenButton, minimiseButton, maximiseButton, closeButton}) {
        const morvel::Rectangle<float> r = windowButtonBounds(b).toFloat();
        if (b == hoveredButton) {
            g.setColour(b == closeButton ? kCloseHover : kButtonHover);
            g.fillRect(r);
        }
        g.setColour(b == closeButton && b == hoveredButton ? morvel::Colour(0xffffffff) : kGlyph);
        // The centre offset of 23 is half of a 46 wide button and has to follow any change of
        // kWindowButtonWidth.
        paintGlyph(g, b, r.x + 23.0f, fullScreen, windowMaximised);
    }
}

// Buttons lie from left to right in the order of their enum values, the first having the value 1,
// hence the subtraction. buttonAt does the reverse, and the two must be changed together.
morvel::Rectangle<int> MainComponent::windowButtonBounds(WindowButton button) const {
    return {getWidth() - kButtonsFromRight + kWindowButtonWidth * (int(button) - 1), 0, kWindowButtonWidth,
            kTitleBarHeight};
}

MainComponent::WindowButton MainComponent::buttonAt(morvel::Point<float> p) const {
    if (p.y < 0.0f || p.y >= float(kTitleBarHeight))
        return noButton;
    // With a width of 1000 the strip starts at 816, so x = 900 lies 84 into it; for buttons 46
    // wide that is slot 1, and adding 1 gives the button with value 2.
    const float fromLeft = p.x - float(getWidth() - kButtonsFromRight);
    if (fromLeft < 0.0f || fromLeft >= float(4 * kWindowButtonWidth))
        return noButton;
    return WindowButton(int(fromLeft / float(kWindowButtonWidth)) + 1);
}

bool MainComponent::isFullScreen() const {
    const morvel::DocumentWindow* window = documentWindow(*this);
    return window != nullptr && window->isFullScreen();
}

void MainComponent::minimiseWindow() {
    if (morvel::DocumentWindow* window = documentWindow(*this))
        window->setMinimised(true);
}

// Does nothing without a document window. The title band is repainted because the button's symbol
// depends on the state.
void MainComponent::toggleFullScreen() {
    morvel::DocumentWindow* window = documentWindow(*this);
    if (window == nullptr)
        return;
    window->setFullScreen(!window->isFullScreen());
    repaintTitleBand();
}

// The top-level window this component sits in, or null if the component is itself the top or the
// window has no peer yet. Callers rely on this and use getPeer() on the result without another
// check.
morvel::Component* MainComponent::ownWindow() const {
    morvel::Component* top = const_cast<morvel::Component*>(getTopLevelComponent());
    if (top == nullptr || top == this || top->getPeer() == nullptr)
        return nullptr;
    return top;
}

void MainComponent::toggleMaximised() {
    morvel::Component* window = ownWindow();
    if (window == nullptr)
        return;
    morvel::ComponentPeer& peer = *window->getPeer();
    // Full screen is left before anything else, so the position and size remembered below are read
    // after that change. isFullScreen is true only if a document window exists, so the pointer
    // needs no check here.
    if (isFullScreen()) {
        documentWindow(*this)->setFullScreen(false);
        repaintTitleBand();
    }
    if (windowMaximised) {
        window->setSize(int(restoreSize.x), int(restoreSize.y));
        peer.setScreenPosition(restorePosition);
        windowMaximised = false;
    } else {
        // Remembered before the window is resized, since this is what the next toggle or a drag
        // goes back to.
        restorePosition = peer.getScreenPosition();
        restoreSize = {float(window->getWidth()), float(window->getHeight())};
        const morvel::Displays displays = morvel::Desktop::getInstance().getDisplays();
        const morvel::Point<float> centre = restorePosition + restoreSize * 0.5f;
        // The display under the window's centre is used, so a window across two screens fills the
        // one holding its middle. Rounding goes down because a plain cast would turn -0.5 into 0
        // and could pick the neighbour of a display with negative coordinates.
        const morvel::Displays::Display* display =
            displays.getDisplayForPoint({int(std::floor(centre.x)), int(std::floor(centre.y))});
        // With no display at that point the window keeps its size and the flag stays false.
        if (display == nullptr)
            return;
        const morvel::Rectangle<int> area = display->userArea;
        window->setSize(area.width, area.height);
        peer.setScreenPosition({float(area.x), float(area.y)});
        windowMaximised = true;
    }
    repaintTitleBand();
}

// Stores the index and, for a built-in workspace, also sets the split ratios and brings the
// fitting tabs forward. An index outside the table is stored without touching the layout.
void MainComponent::setWorkspace(int index) {
    docking_->setWorkspaceIndex(index);
    if (index >= 0 && index < int(std::size(kWorkspaces))) {
        const Workspace& ws = kWorkspaces[index];
        DockingWorkspace& d = *docking_;
        d.rightSplit().setRatio(ws.right);
        d.mainSplit().setRatio(ws.main);
        d.topSplit().setRatio(ws.top);
        d.bottomSplit().setRatio(ws.bottom);
        switch (index) {
            case 0:
                d.topLeft().setCurrentTab(0);
                d.bottomLeft().setCurrentTab(0);
                break;
            case 1:
                d.topLeft().setCurrentTab(1);
                break;
            case 2:
                d.topLeft().setCurrentTab(1);
                d.bottomLeft().setCurrentTab(1);
                break;
            // Within the range check above only index 3 gets here; a workspace added to the table
            // would land here too until it has a case of its own.
            default:
                d.topLeft().setCurrentTab(0);
                d.showPanel(&essentialSound);
                break;
        }
    }
    repaint();
}

// Sorts a press into button, tab or window drag. Both states are cleared first, so nothing is left
// over from an earlier press whose release never arrived.
void MainComponent::mouseDown(const morvel::MouseEvent& e) {
    draggingWindow = false;
    pressedButton = noButton;
    const morvel::Point<float> p = e.position;
    if (e.y > kLowestTitleBarY)
        return;
    if (const WindowButton b = buttonAt(p); b != noButton) {
        // Only remembered here; the action waits for mouseUp.
        pressedButton = b;
        return;
    }
    for (std::size_t i = 0; i < workspaceTabs.size(); ++i) {
        const morvel::Rectangle<float>& r = workspaceTabs[i].area;
        // Left and top edges belong to the tab, right and bottom edges do not, so a point never
        // counts for two tabs that touch.
        if (p.x >= r.x && p.y >= r.y && p.x < r.getRight() && p.y < r.getBottom()) {
            setWorkspace(int(i));
            return;
        }
    }
    morvel::Component* window = ownWindow();
    if (window == nullptr || isFullScreen())
        return;
    // Both starting points are in screen coordinates, because positions relative to the window
    // would change as the window moves along.
    draggingWindow = true;
    dragWindowStart = window->getPeer()->getScreenPosition();
    dragMouseStart = e.getScreenPosition();
}

void MainComponent::mouseDrag(const morvel::MouseEvent& e) {
    // The window is looked up again on each move, so a drag ends quietly if it has gone.
    morvel::Component* window = draggingWindow ? ownWindow() : nullptr;
    if (window == nullptr)
        return;
    const morvel::Point<float> d = e.getScreenPosition() - dragMouseStart;
    // A maximised window stays put for small movements, so a click with a slight tremor does not
    // restore it.
    if (windowMaximised) {
        if (std::abs(d.x) <= kDragSlack && std::abs(d.y) <= kDragSlack)
            return;
        // Leave the maximised state under the mouse: it keeps its place across the narrower window.
        windowMaximised = false;
        // Must be read before setSize, as the next step needs the width the press was made on.
        const float widthBefore = float(window->getWidth());
        window->setSize(int(restoreSize.x), int(restoreSize.y));
        // Keeps the mouse at the same fraction of the width. For a window at 0 that was 1920 wide,
        // pressed at 960 and restored to 1280, the new start is 960 - 960 / 1920 * 1280 = 320. The
        // maximum avoids a division by zero.
        dragWindowStart.x =
            dragMouseStart.x - (dragMouseStart.x - dragWindowStart.x) / std::max(widthBefore, 1.0f) * restoreSize.x;
        repaintTitleBand();
    }
    window->getPeer()->setScreenPosition(dragWindowStart + d);
}

// Carries out a window button only if the release is over the button that was pressed, so sliding
// off before letting go cancels it.
void MainComponent::mouseUp(const morvel::MouseEvent& e) {
    draggingWindow = false;
    // Copied before the member is cleared, so that no press remains recorded while the action
    // runs.
    const WindowButton pressed = pressedButton;
    pressedButton = noButton;
    if (pressed == noButton || buttonAt(e.position) != pressed)
        return;
    log::info("Window button: {}", buttonName(pressed));
    switch (pressed) {
        case fullScreenButton:
            toggleFullScreen();
            break;
        case minimiseButton:
            minimiseWindow();
            break;
        case maximiseButton:
            toggleMaximised();
            break;
        // noButton has already returned above, which leaves the close button for this branch.
        default:
            requestQuit();
            break;
    }
}

void MainComponent::mouseDoubleClick(const morvel::MouseEvent& e) {
    if (e.y <= kLowestTitleBarY && buttonAt(e.position) == noButton)
        toggleMaximised();
}

// Repaints only when the hovered button changes, not on each movement of the mouse.
void MainComponent::mouseMove(const morvel::MouseEvent& e) {
    const WindowButton hovered = e.y > kLowestTitleBarY ? noButton : buttonAt(e.position);
    if (hovered != hoveredButton) {
        hoveredButton = hovered;
        repaintTitleBand();
    }
}

// Clears the highlight when the mouse leaves the component, as no further mouseMove would arrive
// to do so.
void MainComponent::mouseExit(const morvel::MouseEvent&) {
    if (hoveredButton != noButton) {
        hoveredButton = noButton;
        repaintTitleBand();
    }
}

}  // namespace ardel
