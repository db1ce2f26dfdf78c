// A popup menu and a combo box of 100,000 items: opening (measuring every item, laying them out,
// placing the window and painting its first frame) against Pango measuring the same strings in
// the same font (row pairs OpenMenu100k and OpenComboBox100k, aim: at least 0.5); and a scroll
// frame of the open menu, a wheel notch with its repaint (aim: under 4 ms), which lays out and
// draws only the visible items (counted).
#include <benchmark/benchmark.h>
#include <pango/pangoft2.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/menus/PopupMenuWindow.h"

using namespace morvel;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kItems = 100000;

// Built once, on the first call, and shared by reference, so the menu, the combo box and Pango all
// work from identical strings. Item 20 reads "Clip 20 of the second reel, take 3".
const std::vector<std::string>& texts() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        out.reserve(kItems);
        for (int i = 0; i < kItems; ++i)
            out.push_back("Clip " + std::to_string(i) + " of the second reel, take " + std::to_string(i % 17));
        return out;
    }();
    return all;
}

PopupMenu bigMenu() {
    PopupMenu menu;
    // Ids start at 1, one above the index, as they do in the combo box.
    for (int i = 0; i < kItems; ++i)
        menu.addItem(i + 1, String(texts()[std::size_t(i)]));
    return menu;
}

// Plain item faces that count what they draw.
struct CountingLook : LookAndFeel {
    void drawPopupMenuItem(Graphics& g, Rectangle<int> area, bool, bool, bool, bool, bool, const String& text,
                           const String&, Colour) override {
        ++drawn;
        g.setColour(Colour(0xffe8e8ea));
        g.setFont(getPopupMenuFont());
        g.drawText(text.toStdString(), area.toFloat(), Justification::centredLeft, true);
    }
    // Grows by one for each item drawn and is never reset here, so a benchmark that reads it must
    // clear it first.
    int drawn = 0;
};

// The window menus open over; a peer without a native view.
struct Owner {
    Owner() {
        window.setBounds(0, 0, 1200, 900);
        window.setLookAndFeel(&look);
        window.setVisible(true);
        window.addToDesktop(0);
    }
    // The window is given the look's address, so it drops it before either member is destroyed.
    ~Owner() { window.setLookAndFeel(nullptr); }
    CountingLook look;
    Component window;
};

// The image is made here, between the callers' clock reads, so its allocation counts towards the
// opening time.
Image firstFrame(PopupMenuWindow& menu) {
    Image frame(Image::ARGB, menu.getWidth(), menu.getHeight(), true);
    Graphics g(frame);
    menu.paintEntireComponent(g, true);
    return frame;
}

void closeAll() {
    PopupMenu::dismissAllActiveMenus();
    // Handling one message may post another, so the queue is run until a pass dispatches nothing.
    // The next iteration then starts with no work left over from the last menu.
    while (MessageLoop::getInstance().dispatchPending() > 0) {
    }
}

void OpenMenuOurs(benchmark::State& state) {
    // The benchmark's own thread becomes the message thread, as it runs the queue itself in
    // closeAll.
    MessageLoop::getInstance().setCurrentThreadAsMessageThread();
    Owner owner;
    const PopupMenu menu = bigMenu();
    PopupMenu::Options options;
    options.targetComponent = &owner.window;
    for (auto _ : state) {
        const auto start = Clock::now();
        menu.showMenuAsync(options, [](int) {});
        // The new menu is taken from the back of the list with no message dispatched in between,
        // so this relies on the window being there when showMenuAsync returns.
        benchmark::DoNotOptimize(firstFrame(*PopupMenuWindow::activeRoots().back()));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Closing comes after the time is recorded, so it isn't measured.
        closeAll();
    }
}

void OpenComboBoxOurs(benchmark::State& state) {
    MessageLoop::getInstance().setCurrentThreadAsMessageThread();
    Owner owner;
    ComboBox box;
    for (int i = 0; i < kItems; ++i)
        box.addItem(String(texts()[std::size_t(i)]), i + 1);
    box.setBounds(20, 20, 300, 24);
    owner.window.addAndMakeVisible(box);
    // The middle item, id 50,000, is the current choice when the list opens.
    box.setSelectedId(kItems / 2, noNotification);
    for (auto _ : state) {
        const auto start = Clock::now();
        box.showPopup();
        benchmark::DoNotOptimize(firstFrame(*PopupMenuWindow::activeRoots().back()));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        closeAll();
    }
}

// Pango's own measuring of the same strings (a layout kept and given each text), the least a
// menu of Pango's would do before it could open.
void MeasurePango(benchmark::State& state) {
    PangoFontMap* fonts = pango_ft2_font_map_new();
    PangoContext* context = pango_font_map_create_context(fonts);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    // An absolute size is in device units instead of points, and Pango counts in 1/PANGO_SCALE of
    // a unit, hence the factor.
    pango_font_description_set_absolute_size(font, LookAndFeel::kDefaultFontHeight * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    for (auto _ : state) {
        const auto start = Clock::now();
        int widest = 0;
        for (const std::string& t : texts()) {
            pango_layout_set_text(layout, t.data(), int(t.size()));
            int w = 0, h = 0;
            // Pango lays a text out only when asked for a result, so this call is what makes it
            // measure.
            pango_layout_get_pixel_size(layout, &w, &h);
            widest = std::max(widest, w);
        }
        benchmark::DoNotOptimize(widest);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
    g_object_unref(fonts);
}

void ScrollFrame(benchmark::State& state) {
    MessageLoop::getInstance().setCurrentThreadAsMessageThread();
    Owner owner;
    const PopupMenu menu = bigMenu();
    PopupMenu::Options options;
    options.targetArea = {100, 100, 1, 1};
    menu.showMenuAsync(options, [](int) {});
    // Valid only until closeAll, so nothing may dismiss the menu inside the loop.
    PopupMenuWindow& window = *PopupMenuWindow::activeRoots().back();
    Image frame(Image::ARGB, window.getWidth(), window.getHeight(), true);
    const MouseEvent event({10, 100}, ModifierKeys(), &window, &window, 0.0, {10, 100}, 0.0, 1, false);
    float direction = -1.0f;
    // Clears what opening the menu may have drawn, so that the average covers the scroll frames
    // alone.
    owner.look.drawn = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // A negative wheel step moves down the list and a positive one back up. Turning round at
        // both ends keeps every notch scrolling, however many iterations run; between the ends the
        // direction stays as it was.
        if (window.getScrollOffset() >= window.scrollLimit())
            direction = 1.0f;
        else if (window.getScrollOffset() <= 0)
            direction = -1.0f;
        window.mouseWheelMove(event, MouseWheelDetails{0.0f, direction, false});
        Graphics g(frame);
        window.paintEntireComponent(g, true);
        ++frames;
    }
    // 6,000 draws over 200 frames would give 30. The lower bound of 1 keeps the division defined
    // when no frame ran.
    state.counters["items_drawn_per_frame"] = double(owner.look.drawn) / double(std::max<std::int64_t>(frames, 1));
    closeAll();
}

}  // namespace

// Manual time makes the library use the values passed to SetIterationTime, which leaves closeAll
// out of the result.
BENCHMARK(OpenMenuOurs)->Name("OpenMenu100k:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MeasurePango)->Name("OpenMenu100k:pango")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpenComboBoxOurs)->Name("OpenComboBox100k:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
// The same measuring runs again under the combo box's name, as both lists hold the same strings
// and each row pair needs its own peer.
BENCHMARK(MeasurePango)->Name("OpenComboBox100k:pango")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollFrame)->Name("MenuScrollFrame100k")->Unit(benchmark::kMillisecond);
