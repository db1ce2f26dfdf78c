// Text against the reference libraries on the same face: a paragraph shaped into positioned
// glyphs (GlyphArrangement against HarfBuzz's hb_shape with kerning only), and the outline of
// every glyph of a TrueType and a CFF face (OpenTypeFont against FreeType's unhinted
// FT_Load_Glyph and FT_Outline_Decompose), both sides building the same Path.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <harfbuzz/hb.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/fonts/OpenTypeFont.h"
#include "framework/graphics/fonts/Typeface.h"
#include "framework/graphics/text/GlyphArrangement.h"

namespace {

const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kTexGyreTermes = "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf";

const char* const kParagraph =
    "Typography is the art and technique of arranging type to make written language legible, readable and "
    "appealing when displayed. The arrangement of type involves selecting typefaces, point sizes, line lengths, "
    "line spacing, letter spacing, and adjusting the space between pairs of letters. Type designers such as "
    "Adrian Frutiger, Hermann Zapf and Matthew Carter drew faces whose Ta, To, Vo, Wa, Ye and AV pairs need "
    "kerning; an editor that sets titles over video, captions and the labels of a timeline lays out such text "
    "many times a second. \"Quoted\" words, numbers like 1,234.56 and 7/8, and punctuation (parentheses; "
    "colons: dashes - and so on) appear in every interface string.";

std::shared_ptr<const morvel::FontData> loadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<const morvel::FontData>(std::istreambuf_iterator<char>(in),
                                                    std::istreambuf_iterator<char>());
}

void shapeParagraphMorvel(benchmark::State& state) {
    const auto typeface = morvel::Typeface::createFromFile(kDejaVuSans, 0);
    const morvel::Font font(typeface, 16.0f, 0);
    morvel::GlyphArrangement arrangement;
    for (auto _ : state) {
        arrangement.clear();
        arrangement.addLineOfText(font, kParagraph, 0.0f, 0.0f);
        benchmark::DoNotOptimize(arrangement.getGlyphs().back().x);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(std::string_view(kParagraph).size()));
}

void shapeParagraphHarfBuzz(benchmark::State& state) {
    const auto bytes = loadBytes(kDejaVuSans);
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes->data()), unsigned(bytes->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_feature_t features[3];
    hb_feature_from_string("-liga", -1, &features[0]);
    hb_feature_from_string("-clig", -1, &features[1]);
    hb_feature_from_string("-calt", -1, &features[2]);
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        hb_buffer_reset(buffer);
        hb_buffer_add_utf8(buffer, kParagraph, -1, 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, features, 3);
        unsigned count = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        benchmark::DoNotOptimize(positions[count - 1].x_advance);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(std::string_view(kParagraph).size()));
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

void outlinesMorvel(benchmark::State& state, const std::string& path) {
    const auto face = morvel::OpenTypeFont::create(loadBytes(path), 0);
    size_t elements = 0;
    for (auto _ : state) {
        elements = 0;
        for (uint32_t g = 0; g < face->getNumGlyphs(); ++g)
            elements += face->getGlyphOutline(g).size();
        benchmark::DoNotOptimize(elements);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * face->getNumGlyphs());
    state.counters["elements"] = double(elements);
}

// FreeType's outline decomposed into the same Path our reader builds.
struct PathSink {
    static morvel::Path& of(void* user) { return *static_cast<morvel::Path*>(user); }
    static int move(const FT_Vector* p, void* user) {
        of(user).closeSubPath();
        of(user).startNewSubPath(float(p->x) / 64.0f, float(p->y) / 64.0f);
        return 0;
    }
    static int line(const FT_Vector* p, void* user) {
        of(user).lineTo(float(p->x) / 64.0f, float(p->y) / 64.0f);
        return 0;
    }
    static int conic(const FT_Vector* c, const FT_Vector* p, void* user) {
        of(user).quadraticTo(float(c->x) / 64.0f, float(c->y) / 64.0f, float(p->x) / 64.0f, float(p->y) / 64.0f);
        return 0;
    }
    static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* user) {
        of(user).cubicTo(float(c1->x) / 64.0f, float(c1->y) / 64.0f, float(c2->x) / 64.0f, float(c2->y) / 64.0f,
                         float(p->x) / 64.0f, float(p->y) / 64.0f);
        return 0;
    }
};

void outlinesFreeType(benchmark::State& state, const std::string& path) {
    const auto bytes = loadBytes(path);
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Memory_Face(library, bytes->data(), FT_Long(bytes->size()), 0, &face);
    // One em per 64 pixels' worth of 26.6 units: coordinates come out in font units.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(face->units_per_EM) * 64, 72, 72);
    const FT_Outline_Funcs funcs = {PathSink::move, PathSink::line, PathSink::conic, PathSink::cubic, 0, 0};
    size_t elements = 0;
    for (auto _ : state) {
        elements = 0;
        for (FT_Long g = 0; g < face->num_glyphs; ++g) {
            morvel::Path outline;
            if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &outline);
                outline.closeSubPath();
            }
            elements += outline.size();
        }
        benchmark::DoNotOptimize(elements);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * face->num_glyphs);
    state.counters["elements"] = double(elements);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

BENCHMARK(shapeParagraphMorvel)->Name("ShapeParagraph:morvel/DejaVuSans");
BENCHMARK(shapeParagraphHarfBuzz)->Name("ShapeParagraph:harfbuzz/DejaVuSans");
BENCHMARK_CAPTURE(outlinesMorvel, dejavu, kDejaVuSans)->Name("OutlineAllGlyphs:morvel/DejaVuSans");
BENCHMARK_CAPTURE(outlinesFreeType, dejavu, kDejaVuSans)->Name("OutlineAllGlyphs:freetype/DejaVuSans");
BENCHMARK_CAPTURE(outlinesMorvel, termes, kTexGyreTermes)->Name("OutlineAllGlyphs:morvel/TexGyreTermes");
BENCHMARK_CAPTURE(outlinesFreeType, termes, kTexGyreTermes)->Name("OutlineAllGlyphs:freetype/TexGyreTermes");

}  // namespace
