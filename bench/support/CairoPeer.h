#pragma once
// Drawing helpers for the benchmarks' cairo peers: colours given as 0xAARRGGBB, as the theme
// holds them, and rounded rectangles as the widgets draw them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <cairo.h>

namespace benchpeer {

inline void setCairoArgb(cairo_t* cr, std::uint32_t c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                          (c >> 24) / 255.0);
}

inline void addCairoStop(cairo_pattern_t* p, double offset, std::uint32_t c) {
    cairo_pattern_add_color_stop_rgba(p, offset, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                                      (c >> 24) / 255.0);
}

// A closed sub-path; the corner radius is held to half the shorter side.
inline void addCairoRoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace benchpeer
