// The default look at scale: a 1920 × 1080 form of 1,000 default-drawn widgets (buttons,
// toggles, labels, combo boxes, progress bars) repainted in full, against cairo drawing the
// same shapes and texts in the same font (row pair DefaultDrawing1000, aim: at least 0.67, a
// frame under 10 ms); one hovered button repainted within the form against painting it alone
// (aim: within 2×); and the menu bar's rebuild of eight menus of 40 items (aim: under 0.5 ms).
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/CairoPeer.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/menus/MenuBarModel.h"
#include "framework/widgets/menus/NativeMenuBar.h"
#include "framework/widgets/sliders/ProgressBar.h"
#include "framework/widgets/text/Label.h"

using namespace morvel;

namespace {

// 25 columns by 40 rows make the 1,000 widgets. The integer divisions give cells of 76 × 27, and
// 25 columns of 76 cover 1,900 pixels, so a strip of 20 at the right edge shows only the
// background.
constexpr int kWidth = 1920, kHeight = 1080, kColumns = 25, kRows = 40;
constexpr int kCellW = kWidth / kColumns, kCellH = kHeight / kRows;
// Widgets are 70 × 22, which leaves gaps of 6 across and 5 down between neighbours, so no two
// overlap.
constexpr int kWidgetW = kCellW - 6, kWidgetH = kCellH - 5;
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Row by row from the top left. Widget 27 is in column 2 of row 1, so its bounds are x 155, y 29,
// 70 × 22. Both benchmarks place their widgets through this, so the layouts stay equal.
Rectangle<int> cell(int i) {
    return {(i % kColumns) * kCellW + 3, (i / kColumns) * kCellH + 2, kWidgetW, kWidgetH};
}

// The remainder by 5 picks the word here and the kind of widget in Form and FormCairo, so the
// three must keep the same order: 7 gives "Label 7", and widget 7 is a Label.
std::string textOf(int i) {
    static const char* const words[] = {"Render", "Toggle", "Label", "Choice", ""};
    return std::string(words[i % 5]) + " " + std::to_string(i);
}

struct Form : Component {
    Form() {
        useWidgetsLookAndFeel();
        setBounds(0, 0, kWidth, kHeight);
        for (int i = 0; i < kColumns * kRows; ++i) {
            std::unique_ptr<Component> c;
            switch (i % 5) {
                case 0:
                    c = std::make_unique<TextButton>(textOf(i));
                    break;
                case 1:
                    c = std::make_unique<ToggleButton>(textOf(i));
                    break;
                case 2:
                    c = std::make_unique<Label>("l", textOf(i));
                    break;
                case 3: {
                    auto box = std::make_unique<ComboBox>();
                    box->addItem(textOf(i), 1);
                    // The only item is selected so that the closed box has a text to draw, as the
                    // cairo side does for this kind.
                    box->setSelectedId(1, noNotification);
                    c = std::move(box);
                    break;
                }
                default:
                    c = std::make_unique<ProgressBar>(&progress);
                    break;
            }
            c->setBounds(cell(i));
            // The parent gets the component before the pointer moves into the vector. Moving a
            // unique_ptr leaves the object at its address, so what the parent refers to stays
            // valid.
            addAndMakeVisible(*c);
            widgets.push_back(std::move(c));
        }
    }
    void paint(Graphics& g) override { g.fillAll(Colour(0xff1b1d22)); }
    // The progress bars hold this address. Members are destroyed in reverse order, so declaring it
    // before widgets keeps it alive until the last bar is gone.
    double progress = 0.4;
    std::vector<std::unique_ptr<Component>> widgets;
};

// The form and the image are built once, outside the timed loop. Each pass makes a new Graphics,
// as the cairo side makes a new context, and the opaque fill in paint covers the frame before.
void FormOurs(benchmark::State& state) {
    Form form;
    Image frame(Image::ARGB, kWidth, kHeight, true);
    for (auto _ : state) {
        Graphics g(frame);
        form.paintEntireComponent(g, true);
    }
}

// The same form through cairo: each widget's rounded face and outline, its mark (tick box,
// chevron, bar) and its text, in the theme's colours.
void FormCairo(benchmark::State& state) {
    Image frame(Image::ARGB, kWidth, kHeight, true);
    const auto bd = frame.getBitmapData();
    // Cairo draws straight into the image's memory and doesn't own it, so the surface must be
    // destroyed before the image goes.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(bd.data, CAIRO_FORMAT_ARGB32, kWidth, kHeight, bd.lineStride);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Face(library, kFontPath, 0, &face);
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    std::vector<std::string> texts;
    // Texts are built ahead so that the loop times drawing and no string building. Every fifth one
    // is the bar's "40%", which matches progress at 0.4.
    for (int i = 0; i < kColumns * kRows; ++i)
        texts.push_back(i % 5 == 4 ? "40%" : textOf(i));
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_font_face(cr, fontFace);
        benchpeer::setCairoArgb(cr, 0xff1b1d22);
        cairo_paint(cr);
        for (int i = 0; i < kColumns * kRows; ++i) {
            const Rectangle<int> r = cell(i);
            const double x = r.x, y = r.y, w = r.width, h = r.height;
            cairo_set_line_width(cr, 1.0);
            double tx = x + 6;
            switch (i % 5) {
                case 0:
                case 3:
                    // A stroke one pixel wide is centred on its path, so the half-pixel inset
                    // makes it cover whole pixels and keeps it inside the widget: from x + 0.5 to
                    // x + 69.5 for a width of 70.
                    benchpeer::addCairoRoundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 4);
                    benchpeer::setCairoArgb(cr, 0xff333743);
                    // The path is kept for the outline. A plain cairo_fill would clear it and
                    // leave the stroke nothing to draw.
                    cairo_fill_preserve(cr);
                    benchpeer::setCairoArgb(cr, 0xff5b606b);
                    cairo_stroke(cr);
                    // The combo box adds its chevron in the outline's colour, which is still the
                    // source. At 70 × 22 it runs from (54, 9.5) down to (58, 13) and up to (62,
                    // 9.5).
                    if (i % 5 == 3) {
                        cairo_move_to(cr, x + w - 16, y + h / 2 - 1.5);
                        cairo_line_to(cr, x + w - 12, y + h / 2 + 2);
                        cairo_line_to(cr, x + w - 8, y + h / 2 - 1.5);
                        cairo_stroke(cr);
                    }
                    break;
                case 1:
                    // The tick box is centred in the height: (22 - 14) / 2 puts its top 4 pixels
                    // down. It ends at x + 17, so the text moves to x + 24.
                    benchpeer::addCairoRoundedRect(cr, x + 3, y + (h - 14) / 2, 14, 14, 3);
                    benchpeer::setCairoArgb(cr, 0xff22252b);
                    cairo_fill_preserve(cr);
                    benchpeer::setCairoArgb(cr, 0xff5b606b);
                    cairo_stroke(cr);
                    tx = x + 24;
                    break;
                case 2:
                    break;
                default:
                    benchpeer::addCairoRoundedRect(cr, x, y, w, h, 4);
                    benchpeer::setCairoArgb(cr, 0xff22252b);
                    cairo_fill(cr);
                    // The filled part lies over the track, so it must come second. At 0.4 of 70 it
                    // is 28 pixels wide.
                    benchpeer::addCairoRoundedRect(cr, x, y, w * 0.4, h, 4);
                    benchpeer::setCairoArgb(cr, 0xff4f8cff);
                    cairo_fill(cr);
                    // A fixed offset brings the short text near the middle without measuring it.
                    tx = x + w / 2 - 10;
                    break;
            }
            benchpeer::setCairoArgb(cr, 0xffe8e9ed);
            cairo_set_font_size(cr, i % 5 == 4 ? 11.0 : 13.0);
            // Showing a text moves the current point on, so each one sets its own start. The y is
            // the baseline, 15 pixels below the top of a widget 22 high.
            cairo_move_to(cr, tx, y + h / 2 + 4);
            cairo_show_text(cr, texts[std::size_t(i)].c_str());
        }
        cairo_destroy(cr);
    }
    // Released from the outside in: cairo's font face refers to the FreeType face, which in turn
    // belongs to the library.
    cairo_font_face_destroy(fontFace);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    cairo_surface_destroy(surface);
}

// One hovered button repainted within the form (the clip its region), against painting it alone.
void HoveredInForm(benchmark::State& state) {
    Form form;
    // Widget 0 is a TextButton by the switch in Form, which is what makes this cast valid. Another
    // kind in case 0 would break it here and in HoveredAlone.
    auto& button = static_cast<TextButton&>(*form.widgets[0]);
    button.setState(Button::buttonOver);
    Image frame(Image::ARGB, kWidth, kHeight, true);
    for (auto _ : state) {
        Graphics g(frame);
        // The button's bounds are in the form's coordinates, the same as the frame's, so they
        // serve as the clip unchanged. The Graphics is new each pass, so clips don't pile up.
        g.reduceClipRegion(button.getBounds());
        form.paintEntireComponent(g, true);
    }
}

void HoveredAlone(benchmark::State& state) {
    Form form;
    auto& button = static_cast<TextButton&>(*form.widgets[0]);
    button.setState(Button::buttonOver);
    // Only as large as the button, which here paints from its own top left corner instead of its
    // place in the form.
    Image image(Image::ARGB, button.getWidth(), button.getHeight(), true);
    for (auto _ : state) {
        Graphics g(image);
        button.paintEntireComponent(g, true);
    }
}

struct EightMenus : MenuBarModel {
    std::vector<String> getMenuBarNames() override {
        return {"File", "Edit", "Clip", "Sequence", "Marker", "View", "Window", "Help"};
    }
    PopupMenu getMenuForIndex(int index, const String&) override {
        PopupMenu menu;
        for (int i = 0; i < 40; ++i) {
            // Entries 9, 19, 29 and 39 are separators, so each menu has 36 commands among its 40
            // entries.
            if (i % 10 == 9) {
                menu.addSeparator();
                continue;
            }
            PopupMenu::Item item;
            // Ids are unique across the menus and never 0: entry 5 of menu 2 gets 206, and the
            // highest in that menu is 239.
            item.id = index * 100 + i + 1;
            item.text = "Command " + std::to_string(i) + " of menu " + std::to_string(index);
            if (i % 3 == 0)
                item.shortcutText = "cmd + shift + " + std::string(1, char('A' + i % 26));
            item.isTicked = i % 7 == 0;
            menu.addItem(std::move(item));
        }
        return menu;
    }
};

void MenuBarRebuild(benchmark::State& state) {
    EightMenus model;
    NativeMenuBar::setModel(&model);
    for (auto _ : state)
        NativeMenuBar::rebuildNow();
    // The model is a local, so the menu bar must let go of its address before the function
    // returns.
    NativeMenuBar::setModel(nullptr);
}

}  // namespace

BENCHMARK(FormOurs)->Name("DefaultDrawing1000:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(FormCairo)->Name("DefaultDrawing1000:cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(HoveredInForm)->Name("HoveredButtonInForm")->Unit(benchmark::kMicrosecond);
BENCHMARK(HoveredAlone)->Name("HoveredButtonAlone")->Unit(benchmark::kMicrosecond);
BENCHMARK(MenuBarRebuild)->Name("MenuBarRebuild8x40")->Unit(benchmark::kMicrosecond);
