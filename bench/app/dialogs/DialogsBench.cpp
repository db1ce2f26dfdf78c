// The dialogs' budgets on the headless platform: each dialog opened, laid out and first painted
// within one frame (aim: under 16.7 ms); the audio chain's rebuild of 20 effects (the largest
// audio effects have 7 parameters: 140 parameter rows) under 5 ms; the import report of 500
// failures built and laid out under 20 ms.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "app/dialogs/AudioChainWindow.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/ImportErrorView.h"
#include "app/editor/Editor.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;

// One editor serves every benchmark here, so whatever a benchmark changes in its sequence is seen
// by those that run after it.
Editor& benchEditor() {
    static const std::unique_ptr<Editor> editor = [] {
        auto e = test::editor::headlessEditor();
        e->sequence = test::editor::smallProject(1);
        e->sequence.buses = {{"Verb", {}, 0.0, false}, {"Echo", {}, 0.0, false}};
        e->select({1}, false);
        return e;
    }();
    return *editor;
}

// The show functions hand back no window, so the dialog is found through the desktop's peers. The
// first DialogWindow wins, which gives the right one only if the previous dialog has already gone.
// Null means none is open.
morvel::DialogWindow* openDialog() {
    for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
        if (auto* w = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()))
            return w;
    return nullptr;
}

// Opens the dialog, paints its window once and closes it.
void OpenAndPaint(benchmark::State& state, const std::function<void(Editor&)>& show) {
    Editor& editor = benchEditor();
    // Made once outside the loop, so allocating the image is not part of the time to first paint.
    morvel::Image frame(morvel::Image::ARGB, 480, 640, true);
    for (auto _ : state) {
        show(editor);
        morvel::DialogWindow* dialog = openDialog();
        if (dialog == nullptr)
            return state.SkipWithError("no dialog opened");
        morvel::Graphics g(frame);
        // Painting straight into the image makes the paint happen here, inside the timed span,
        // without waiting for a repaint message.
        dialog->paintEntireComponent(g, false);
        benchmark::DoNotOptimize(frame.getPixelAt(20, 20));
        state.PauseTiming();
        // Closing is untimed. Dispatching the pending messages lets the close finish before the
        // next pass, which would otherwise risk finding this dialog in openDialog or paying for
        // its teardown.
        dialog->exitModalState(0);
        morvel::MessageLoop::getInstance().dispatchPending();
        state.ResumeTiming();
    }
}

void ChainRebuild(benchmark::State& state) {
    Editor& editor = benchEditor();
    auto& effects = editor.sequence.audio[0].effects;
    // Starting from an empty chain keeps the count at exactly 20: ten equalisers at the even
    // places and ten reverbs at the odd ones.
    effects.clear();
    for (int i = 0; i < 20; ++i)
        effects.push_back(Effect::make(i % 2 == 0 ? EffectType::parametricEq : EffectType::reverb));
    // The window is built once, ahead of the loop, so only rebuild is timed.
    AudioChainWindow window(editor, false, 0);
    for (auto _ : state) {
        window.rebuild();
        benchmark::DoNotOptimize(window.fields.size());
        state.PauseTiming();
        morvel::MessageLoop::getInstance().dispatchPending();  // the old Remove buttons go
        state.ResumeTiming();
    }
    // The sequence belongs to the shared editor, so the chain is emptied again for the benchmarks
    // that follow.
    effects.clear();
}

// The failures are prepared outside the loop. Each pass times the view's construction and its
// destruction at the end of the loop body.
void ImportReport(benchmark::State& state) {
    std::vector<ImportFailure> failures;
    for (int i = 0; i < 500; ++i) {
        ImportFailure f;
        f.path = morvel::String("/home/user/Footage/day " + std::to_string(i) + "/clip " + std::to_string(i) + ".mkv");
        // Every failure gets its own path and size, from 1,234,567 bytes up to 617,283,500 for the
        // last, so the cards do not all show the same text.
        f.size = 1234567ull * std::uint64_t(i + 1);
        f.detectedType = "Matroska (MKV)";
        f.videoCodec = "AV1";
        f.decoderMessage = "Invalid data found when processing input";
        f.problem = "The file's video is in a format that cannot be decoded here.";
        f.whatToDo = "Convert the file to H.264 or ProRes with a converter, then import the converted copy.";
        failures.push_back(f);
    }
    for (auto _ : state) {
        ImportErrorView view(failures);
        // Reading the height of the cards uses a result of the layout, so the work cannot be
        // optimised away.
        benchmark::DoNotOptimize(view.cards->getHeight());
    }
}

}  // namespace

// Each capture passes its lambda to OpenAndPaint as show, and Name replaces the name the macro
// would build from the function and the case. A new dialog needs only another such entry, provided
// it opens as a DialogWindow.
BENCHMARK_CAPTURE(OpenAndPaint, speed, [](Editor& e) { showSpeedDialog(e, nullptr); })
    ->Name("SpeedDialogOpen:ardel")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndPaint, marker, [](Editor& e) { showMarkerDialog(e, 0, nullptr); })
    ->Name("MarkerDialogOpen:ardel")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndPaint, caption, [](Editor& e) { showCaptionDialog(e, 0, nullptr); })
    ->Name("CaptionDialogOpen:ardel")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndPaint, style, [](Editor& e) { showCaptionStyleDialog(e, nullptr); })
    ->Name("CaptionStyleDialogOpen:ardel")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndPaint, settings, [](Editor& e) { showSequenceSettings(e, nullptr); })
    ->Name("SequenceSettingsOpen:ardel")
    ->Unit(benchmark::kMillisecond);
// This row measures opening the chain window through its show function, while ChainRebuild below
// constructs the window itself and times only the rebuild.
BENCHMARK_CAPTURE(OpenAndPaint, chain, [](Editor& e) { showAudioChain(e, nullptr, true, 0); })
    ->Name("AudioChainOpen:ardel")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ChainRebuild)->Name("AudioChainRebuild20Effects:ardel")->Unit(benchmark::kMillisecond);
BENCHMARK(ImportReport)->Name("ImportReport500:ardel")->Unit(benchmark::kMillisecond);
