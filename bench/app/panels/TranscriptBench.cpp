// The assistant's transcript: 500 delta events growing one answer to 50 KB beside 200 tool
// lines, each event laid out as it arrives (aim: under 1 ms an event; the counter
// "ms_per_event"), in paragraphs of some 400 bytes and as one paragraph; and a full layout of
// the finished transcript against Pango wrapping the same entries at the same widths (aim: at
// least 0.5).
#include <benchmark/benchmark.h>
#include <pango/pangoft2.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "app/panels/AiPanel.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;

constexpr int kDeltas = 500;
constexpr int kToolLines = 200;

// The i-th delta: 100 bytes, a paragraph break every fourth one unless told otherwise.
std::string delta(int i, bool paragraphs) {
    std::string text = fmt::format("word{:03} ", i % 1000);
    while (text.size() < 98)
        text += "lorem ipsum ";
    text.resize(98);
    text += paragraphs && i % 4 == 3 ? "\n\n" : "  ";
    return text;
}

struct Chat {
    Chat() {
        ::setenv("ARDEL_AI_FILE", "/nonexistent/ardel-bench-ai.json", 1);
        editor = test::editor::stoppedHeadlessEditor();
        panel = std::make_unique<AiPanel>(*editor);
        panel->setSize(360, 700);
    }
    void toolLines() {
        for (int i = 0; i < kToolLines; ++i)
            send(AiEvent::ToolCall, "add_marker", fmt::format(R"({{"at": {}, "name": "Marker number {}"}})", i, i));
    }
    void send(int kind, const std::string& text, const std::string& detail = {}, bool append = false) {
        AiEvent e = AiEvent::of(kind, morvel::String(text));
        e.detail = morvel::String(detail);
        e.append = append;
        panel->onEvent(e);
    }
    std::unique_ptr<Editor> editor;
    std::unique_ptr<AiPanel> panel;
};

void AnswerDeltas(benchmark::State& state, bool paragraphs) {
    Chat chat;
    for (auto _ : state) {
        state.PauseTiming();
        chat.panel->newConversation();
        chat.toolLines();
        state.ResumeTiming();
        for (int i = 0; i < kDeltas; ++i)
            chat.send(AiEvent::Text, delta(i, paragraphs), {}, i > 0);
    }
    // Seconds per iteration over events per iteration, in thousandths: milliseconds an event.
    state.counters["ms_per_event"] = benchmark::Counter(
        kDeltas / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The finished transcript.
Chat& finished() {
    static Chat chat = [] {
        Chat c;
        c.toolLines();
        for (int i = 0; i < kDeltas; ++i)
            c.send(AiEvent::Text, delta(i, true), {}, i > 0);
        return c;
    }();
    return chat;
}

void FullLayoutOurs(benchmark::State& state) {
    AiPanel::Transcript& transcript = finished().panel->transcript;
    const int width = transcript.getWidth();
    for (auto _ : state) {
        transcript.wrapped.clear();
        benchmark::DoNotOptimize(transcript.layout(width));
    }
}

// Each entry wrapped by Pango at the column our layout gave it, paragraph by paragraph as ours
// wraps them.
void FullLayoutPango(benchmark::State& state) {
    const AiPanel& panel = *finished().panel;
    const int width = panel.transcript.getWidth();
    PangoFontMap* fonts = pango_ft2_font_map_new();
    PangoContext* context = pango_font_map_create_context(fonts);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    const auto wrapOne = [&](const std::string& text, float size, int column) {
        pango_font_description_set_absolute_size(font, double(size) * PANGO_SCALE);
        int lines = 0;
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, font);
            pango_layout_set_width(layout, column * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_text(layout, text.data() + start, int(end - start));
            lines += pango_layout_get_line_count(layout);
            g_object_unref(layout);
            start = end + 1;
        }
        return lines;
    };
    for (auto _ : state) {
        int lines = 0;
        for (const AiPanel::Entry& e : panel.entries) {
            const bool tool = e.kind == AiPanel::Entry::tool;
            const std::string text = tool ? e.text.toStdString() + "  " + e.detail.toStdString() : e.text.toStdString();
            lines += wrapOne(text, panel.fontSize() - (tool ? 1.5f : 0.0f), width - 24 - (tool ? 18 : 0));
        }
        benchmark::DoNotOptimize(lines);
    }
    pango_font_description_free(font);
    g_object_unref(context);
    g_object_unref(fonts);
}

}  // namespace

BENCHMARK_CAPTURE(AnswerDeltas, paragraphs, true)
    ->Name("TranscriptAnswer500Deltas:morvel")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnswerDeltas, one, false)
    ->Name("TranscriptAnswer500DeltasOneParagraph:morvel")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FullLayoutOurs)->Name("TranscriptFullLayout:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(FullLayoutPango)->Name("TranscriptFullLayout:pango")->Unit(benchmark::kMillisecond);
