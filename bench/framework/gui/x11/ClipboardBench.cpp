// A 5 MB paste from another client (xclip, through INCR) against xclip -o reading the same
// selection, both under an Xvfb of the benchmark's own.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/framework/gui/x11/BenchServer.h"
#include "framework/gui/Application.h"
#include "framework/gui/x11/Display.h"
#include "tests/framework/gui/x11/XServer.h"

namespace {

struct Setup {
    x11test::XServer& server = x11bench::server();
    std::unique_ptr<x11test::Spawned> owner;
    std::string text;
    Setup() {
        for (int i = 0; text.size() < 5 * 1024 * 1024; ++i)
            text += std::to_string(i) + " \xC4\xB0stanbul \xC3\xA7\xC4\x9F\n";
        owner = std::make_unique<x11test::Spawned>(
            std::vector<std::string>{"xclip", "-i", "-quiet", "-loops", "0", "-selection", "clipboard"}, text);
        ::Display* d = morvel::x11::Display::get().handle();
        const Atom clipboard = morvel::x11::Display::get().atom("CLIPBOARD");
        for (int i = 0; i < 1000 && d != nullptr && XGetSelectionOwner(d, clipboard) == None; ++i)
            usleep(10000);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void PasteOurs(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        const std::string got = morvel::getClipboardText();
        if (got.size() != s.text.size())
            state.SkipWithError("short paste");
    }
}

void PasteXclip(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        const std::string got = x11bench::outputOf({"xclip", "-o", "-selection", "clipboard"});
        if (got.size() != s.text.size())
            state.SkipWithError("short paste");
    }
}

}  // namespace

BENCHMARK(PasteOurs)->Name("ClipboardPaste5MB:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(PasteXclip)->Name("ClipboardPaste5MB:xclip")->Unit(benchmark::kMillisecond);
