// One splash tick (the animation step and the whole 640 x 420 frame) with nine start-up steps
// part done, against cairo drawing the same scene on an ARGB image: the card with its shadow,
// gradient, light band and border, the icon (or the drawn tile that stands in for it), the
// name, subtitle and version line, the step dots with their names and details, and the
// progress bar with its shimmer. Aim: under 4 ms a tick.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/ui/SplashScreen.h"
#include "bench/support/CairoPeer.h"
#include "framework/graphics/raster/Graphics.h"

namespace {

using ardel::SplashScreen;

const std::vector<morvel::String> kSteps = {"Folders", "Settings", "Log",   "Fonts",   "GPU",
                                            "FFmpeg",  "Audio",    "Media", "Projects"};
constexpr int kDone = 3, kRunning = 3;

struct SteppedClock {
    double now = 0.0;
};

void SplashOurs(benchmark::State& state) {
    SteppedClock clock;
    SplashScreen splash([&clock] { return clock.now; });
    splash.setSteps(kSteps);
    for (int i = 0; i < kDone; ++i) {
        splash.beginStep(i);
        splash.endStep(i, i != 1, i == 1 ? morvel::String("no GPU") : morvel::String("ok"));
    }
    splash.beginStep(kRunning);
    morvel::Image frame(morvel::Image::ARGB, SplashScreen::kWidth, SplashScreen::kHeight, true);
    for (auto _ : state) {
        clock.now += SplashScreen::kTickMs / 1000.0;
        splash.timerCallback();
        frame.clear(frame.getBounds());
        morvel::Graphics g(frame);
        splash.paint(g);
        benchmark::DoNotOptimize(frame.getPixelAt(320, 210));
    }
}

// ---- The same scene in cairo ----

cairo_pattern_t* linear(double x1, double y1, std::uint32_t a, double x2, double y2, std::uint32_t b) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x1, y1, x2, y2);
    benchpeer::addCairoStop(p, 0.0, a);
    benchpeer::addCairoStop(p, 1.0, b);
    return p;
}

void fillWith(cairo_t* cr, cairo_pattern_t* p) {
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void quad(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_line_to(cr, x3, y3);
    cairo_line_to(cr, x4, y4);
    cairo_close_path(cr);
}

// The two faces, looked up once (as our fonts are).
cairo_font_face_t* face(bool bold) {
    static cairo_font_face_t* const regular =
        cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    static cairo_font_face_t* const heavy =
        cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    return bold ? heavy : regular;
}

void label(cairo_t* cr, const char* s, double x, double y, double size, bool bold, std::uint32_t colour) {
    cairo_set_font_face(cr, face(bold));
    cairo_set_font_size(cr, size);
    benchpeer::setCairoArgb(cr, colour);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s);
}

void cairoCard(cairo_t* cr, double x, double y, double w, double h, double radius) {
    for (int k = 0; k < 8; ++k) {
        benchpeer::addCairoRoundedRect(cr, x - k, y - k + 4, w + 2 * k, h + 2 * k, radius + k);
        benchpeer::setCairoArgb(cr, 0x0e000000);
        cairo_fill(cr);
    }
    benchpeer::addCairoRoundedRect(cr, x, y, w, h, radius);
    cairo_path_t* card = cairo_copy_path(cr);
    fillWith(cr, linear(x, y, 0xff252b42, x + w, y + h, 0xff0c0d14));
    cairo_save(cr);
    cairo_append_path(cr, card);
    cairo_clip(cr);
    const double d = x + 0.62 * w;
    quad(cr, d, y - 10, d + 70, y - 10, d - 60, y + h + 10, d - 130, y + h + 10);
    fillWith(cr, linear(d, y, 0x1a5ab4ff, d - 100, y + h, 0x00c456d0));
    cairo_move_to(cr, d + 35, y - 10);
    cairo_line_to(cr, d - 95, y + h + 10);
    benchpeer::setCairoArgb(cr, 0x16ffffff);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_path_destroy(card);
    benchpeer::addCairoRoundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, radius);
    benchpeer::setCairoArgb(cr, 0x2affffff);
    cairo_stroke(cr);
}

void cairoTile(cairo_t* cr, double x, double y, double w, double h) {
    const double w1 = w - 28, h1 = h - 28, x1 = x + 14, y1 = y + 14;
    benchpeer::addCairoRoundedRect(cr, x1, y1, w1, h1, 28);
    fillWith(cr, linear(x1, y1, 0xff262c44, x1 + w1, y1 + h1, 0xff0c0d14));
    const double l = w1 - 36, ix = x1 + 18, o = h1 - 60, iy = y1 + 30, b = iy + o;
    quad(cr, ix, iy, ix + 0.58 * l, iy, ix + 0.40 * l, b, ix, b);
    fillWith(cr, linear(ix, iy, 0xff2d8ceb, ix + 0.5 * l, b, 0xff3cdce6));
    quad(cr, ix + 0.66 * l + 6, iy + 6, ix + l + 6, iy + 6, ix + l + 6, b + 6, ix + 0.48 * l + 6, b + 6);
    fillWith(cr, linear(ix + 0.5 * l, iy, 0xff965af0, ix + l, b, 0xfff050aa));
    cairo_move_to(cr, ix + 0.66 * l, iy - 10);
    cairo_line_to(cr, ix + 0.42 * l, b + 10);
    benchpeer::setCairoArgb(cr, 0xffffffff);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// Cairo's ARGB32 pixel: premultiplied, native-endian 0xAARRGGBB.
std::uint32_t premultiplied(std::uint32_t c) {
    const std::uint32_t a = c >> 24;
    auto mul = [a](std::uint32_t v) { return (v * a + 127) / 255; };
    return a << 24 | mul((c >> 16) & 255) << 16 | mul((c >> 8) & 255) << 8 | mul(c & 255);
}

void SplashCairo(benchmark::State& state) {
    // The icon the splash shows, when the program finds one, as a cairo surface.
    SplashScreen probe;
    const morvel::Image& icon = probe.getIcon();
    cairo_surface_t* iconSurface = nullptr;
    if (icon.isValid()) {
        iconSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon.getWidth(), icon.getHeight());
        cairo_surface_flush(iconSurface);
        unsigned char* data = cairo_image_surface_get_data(iconSurface);
        const int stride = cairo_image_surface_get_stride(iconSurface);
        for (int y = 0; y < icon.getHeight(); ++y)
            for (int x = 0; x < icon.getWidth(); ++x)
                reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = premultiplied(icon.getPixelAt(x, y).getARGB());
        cairo_surface_mark_dirty(iconSurface);
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SplashScreen::kWidth, SplashScreen::kHeight);
    const double w = SplashScreen::kWidth, h = SplashScreen::kHeight, margin = 46, listWidth = w - 92;
    const double bottom = h - 12, barY = bottom - 58, rowHeight = 19, column = listWidth / 3;
    const int rows = (int(kSteps.size()) + 2) / 3;
    double t = 0.0, shown = 0.0;
    for (auto _ : state) {
        t += SplashScreen::kTickMs / 1000.0;
        const double phase = std::fmod(t, SplashScreen::kPhaseSeconds) / SplashScreen::kPhaseSeconds;
        const double progress = (kDone + 0.35) / double(kSteps.size());
        shown += (progress - shown) * 0.22;

        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairoCard(cr, 12, 12, w - 24, h - 24, 22);
        if (iconSurface != nullptr) {
            cairo_save(cr);
            cairo_translate(cr, margin, margin);
            cairo_scale(cr, 156.0 / icon.getWidth(), 156.0 / icon.getHeight());
            cairo_set_source_surface(cr, iconSurface, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        } else {
            cairoTile(cr, margin, margin, 156, 156);
        }
        label(cr, "Ardel", 228, 110, 54, true, 0xfff2f4fa);
        label(cr, "Video editor", 230, 144, 17, false, 0xffa9b1c8);
        label(cr, "Version 1.0.0  \xc2\xb7  Morvel  \xc2\xb7  C++20  \xc2\xb7  OpenGL", 230, 168, 13, false,
              0xff6f7892);
        const double top = bottom - 72 - rowHeight * rows;
        for (std::size_t i = 0; i < kSteps.size(); ++i) {
            const double x = margin + int(i) / rows * column, y = top + int(i) % rows * rowHeight;
            const bool done = int(i) < kDone, running = int(i) == kRunning;
            cairo_arc(cr, x + 3.5, y + 9.5, 3.5, 0, 2 * M_PI);
            if (running)
                cairo_set_source_rgba(cr, 0x35 / 255.0, 0xa8 / 255.0, 0xea / 255.0,
                                      0.45 + 0.55 * (0.5 + 0.5 * std::sin(phase * 6.2832 * 2)));
            else
                benchpeer::setCairoArgb(cr, done ? (i == 1 ? 0xffe8b43a : 0xff3ccf86) : 0xff3a4058);
            cairo_fill(cr);
            const std::string name = kSteps[i].toStdString();
            label(cr, name.c_str(), x + 13, y + 14, 12, false, done || running ? 0xffc9cfdd : 0xff5d6680);
            if (done) {
                cairo_text_extents_t extents;
                cairo_text_extents(cr, name.c_str(), &extents);
                label(cr, i == 1 ? "no GPU" : "ok", x + 19 + extents.x_advance, y + 14, 11, false,
                      i == 1 ? 0xffe8b43a : 0xff6f7892);
            }
        }
        benchpeer::addCairoRoundedRect(cr, margin, barY, listWidth, 5, 2.5);
        benchpeer::setCairoArgb(cr, 0xff20253a);
        cairo_fill(cr);
        const double filled = std::max(listWidth * shown, 5.0);
        benchpeer::addCairoRoundedRect(cr, margin, barY, filled, 5, 2.5);
        fillWith(cr, linear(margin, barY, 0xff35a8ea, margin + listWidth, barY, 0xffc456d0));
        const double s = (filled + 60) * phase - 14;
        cairo_save(cr);
        cairo_rectangle(cr, margin, barY, filled, 5);
        cairo_clip(cr);
        cairo_pattern_t* shimmer = cairo_pattern_create_linear(s, barY, s + 60, barY);
        cairo_pattern_add_color_stop_rgba(shimmer, 0, 1, 1, 1, 0);
        cairo_pattern_add_color_stop_rgba(shimmer, 0.5, 1, 1, 1, 0x70 / 255.0);
        cairo_pattern_add_color_stop_rgba(shimmer, 1, 1, 1, 1, 0);
        cairo_rectangle(cr, s, barY, 60, 5);
        fillWith(cr, shimmer);
        cairo_restore(cr);
        const std::string percent = std::to_string(std::lround(shown * 100)) + "%";
        label(cr, percent.c_str(), margin + listWidth - 30, barY + 28, 12, true, 0xff8b93ab);
        label(cr, "FFmpeg\xe2\x80\xa6", margin, barY + 28, 12, false, 0xff8b93ab);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[0]);
    }
    cairo_surface_destroy(surface);
    if (iconSurface != nullptr)
        cairo_surface_destroy(iconSurface);
}

}  // namespace

BENCHMARK(SplashOurs)->Name("SplashTick:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(SplashCairo)->Name("SplashTick:cairo")->Unit(benchmark::kMicrosecond);
