// The text editor on 1 MB of text: wrapping it all at one width against Pango laying out the
// same paragraphs at the same width (WrapLayout1MB); one typed character with its relayout and the
// repaint of the visible band, in 10,000 paragraphs and in one paragraph (aim: under 16 ms);
// a wheel notch that only repaints (aim: under 4 ms); and the undo history's bytes per step.
#include <benchmark/benchmark.h>
#include <pango/pangoft2.h>

#include <string>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/text/TextEditor.h"

using namespace morvel;

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kTextWidth = kWidth - 2 - 8;  // inside the border and the indents

// About 1 MB in 10,000 paragraphs of words, or in one.
const std::string& text(bool oneParagraph) {
    static const std::string paragraphs = [] {
        const std::string sentence = "The quick brown fox jumps over the lazy dog near the riverbank ";
        std::string out;
        for (int p = 0; p < 10000; ++p) {
            std::string paragraph;
            while (paragraph.size() < 99)
                paragraph += sentence;
            paragraph.resize(99);
            out += paragraph;
            out += '\n';
        }
        out.pop_back();
        return out;
    }();
    static const std::string single = [] {
        std::string out = paragraphs;
        for (char& c : out)
            if (c == '\n')
                c = ' ';
        return out;
    }();
    return oneParagraph ? single : paragraphs;
}

TextEditor& wrappedEditor(TextEditor& editor, bool oneParagraph) {
    editor.setSize(kWidth, kHeight);
    editor.setMultiLine(true, true);
    editor.setText(String(text(oneParagraph)), false);
    return editor;
}

void WrapOurs(benchmark::State& state) {
    for (auto _ : state) {
        TextEditor editor;
        wrappedEditor(editor, false);
        benchmark::DoNotOptimize(editor.getLines().size());
    }
}

void WrapPango(benchmark::State& state) {
    PangoFontMap* fonts = pango_ft2_font_map_new();
    PangoContext* context = pango_font_map_create_context(fonts);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(font, 15 * PANGO_SCALE);
    const std::string& t = text(false);
    // A layout for each paragraph, as a text view keeps them: one layout of the whole megabyte
    // takes Pango 1.50 some twenty seconds.
    for (auto _ : state) {
        int lines = 0;
        for (std::size_t start = 0; start <= t.size();) {
            std::size_t end = t.find('\n', start);
            if (end == std::string::npos)
                end = t.size();
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, font);
            pango_layout_set_width(layout, kTextWidth * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
            pango_layout_set_text(layout, t.data() + start, int(end - start));
            lines += pango_layout_get_line_count(layout);
            g_object_unref(layout);
            start = end + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    pango_font_description_free(font);
    g_object_unref(context);
    g_object_unref(fonts);
}

// The visible band painted as a frame would.
void paintBand(TextEditor& editor, Image& frame) {
    Graphics g(frame);
    editor.paintEntireComponent(g, true);
}

void TypeOne(benchmark::State& state, bool oneParagraph) {
    TextEditor editor;
    wrappedEditor(editor, oneParagraph);
    editor.getLines();
    editor.setCaretPosition(editor.getLength() / 2);
    Image frame(Image::ARGB, kWidth, kHeight, true);
    paintBand(editor, frame);
    int typed = 0;
    for (auto _ : state) {
        editor.textInput(++typed % 2 == 0 ? "a" : "b");
        paintBand(editor, frame);
    }
}

void WheelNotch(benchmark::State& state) {
    TextEditor editor;
    wrappedEditor(editor, false);
    Image frame(Image::ARGB, kWidth, kHeight, true);
    paintBand(editor, frame);
    const MouseEvent event({10, 10}, ModifierKeys(), &editor, &editor, 0.0, {10, 10}, 0.0, 1, false);
    float direction = -1.0f;
    for (auto _ : state) {
        if (editor.getScrollOffset().y > 1e6f)
            direction = 1.0f;
        else if (editor.getScrollOffset().y <= 0.0f)
            direction = -1.0f;
        editor.mouseWheelMove(event, MouseWheelDetails{0.0f, direction, false});
        paintBand(editor, frame);
    }
}

// Typing runs of five characters at 200 places of a 1 MB text: what the history holds a step.
void UndoHistoryPerStep(benchmark::State& state) {
    TextEditor editor;
    wrappedEditor(editor, false);
    for (auto _ : state) {
        editor.setText(String(text(false)), false);
        for (int run = 0; run < TextEditor::kMaxUndoSteps; ++run) {
            editor.setCaretPosition(run * 5000);
            for (const char* c : {"h", "e", "l", "l", "o"})
                editor.textInput(c);
        }
    }
    state.counters["bytes_per_step"] =
        double(editor.getUndoHistoryBytes()) / double(std::max(editor.getNumUndoSteps(), 1));
}

}  // namespace

BENCHMARK(WrapOurs)->Name("WrapLayout1MB:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(WrapPango)->Name("WrapLayout1MB:pango")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TypeOne, paragraphs, false)
    ->Name("TypeOneCharacter10kParagraphs:morvel")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TypeOne, one, true)->Name("TypeOneCharacterOneParagraph:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(WheelNotch)->Name("WheelNotchRepaint1MB:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(UndoHistoryPerStep)->Name("UndoHistory200Runs1MB:morvel")->Unit(benchmark::kMillisecond);
