// The shortcut map's translate with an override for every one of the 96 commands (aim: under
// 1 µs a key), and 200 fields, 100 value fields and 100 timecode fields, repainted in one frame
// (aim: under 4 ms). No peer: the aims are the budgets of a key press and of a panel's frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/ShortcutCommands.h"
#include "app/ui/ShortcutMap.h"
#include "app/ui/TimecodeField.h"
#include "app/ui/ValueField.h"
#include "framework/graphics/raster/Graphics.h"

namespace {

using morvel::KeyPress;

// 96 keys no default uses: letters under three modifier sets, digits and F1-F8 with cmd + alt.
std::vector<std::string> spareKeys() {
    std::vector<std::string> keys;
    for (const char* mods : {"cmd + alt + ", "cmd + alt + shift + ", "alt + shift + "})
        for (char c = 'A'; c <= 'Z'; ++c)
            keys.push_back(mods + std::string(1, c));
    for (char c = '0'; c <= '9'; ++c)
        keys.push_back("cmd + alt + " + std::string(1, c));
    for (int f = 1; f <= 8; ++f)
        keys.push_back("cmd + alt + F" + std::to_string(f));
    return keys;
}

void Translate(benchmark::State& state) {
    ardel::ShortcutMap map;
    const std::vector<std::string> keys = spareKeys();
    std::vector<KeyPress> presses;
    for (std::size_t i = 0; i < ardel::kShortcutCommandCount; ++i) {
        const KeyPress key = KeyPress::createFromDescription(keys[i]);
        map.assign(ardel::shortcutCommands()[i].id, key);
        presses.push_back(key);
    }
    if (map.overrides().size() != ardel::kShortcutCommandCount)
        return state.SkipWithError("the spare keys did not all bind");
    // The defaults too: each gave its key up, so translate answers no key for them.
    for (const KeyPress& key : ardel::shortcutDefaultKeys())
        presses.push_back(key);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.translate(presses[next]));
        next = next + 1 == presses.size() ? 0 : next + 1;
    }
}

struct FieldPanel : morvel::Component {
    FieldPanel() {
        setSize(1000, 480);
        for (int i = 0; i < 100; ++i) {
            auto v = std::make_unique<ardel::ValueField>();
            v->value = -12.5 + i;
            v->suffix = " dB";
            v->setBounds(i % 5 * 200, i / 5 * 24, 100, 24);
            addAndMakeVisible(v.get());
            values.push_back(std::move(v));
            auto t = std::make_unique<ardel::TimecodeField>(14.0f);
            t->setFrame(3600 * 25 + i * 37, 25.0);
            t->setBounds(i % 5 * 200 + 100, i / 5 * 24, 100, 24);
            addAndMakeVisible(t.get());
            timecodes.push_back(std::move(t));
        }
    }
    void paint(morvel::Graphics& g) override { g.fillAll(morvel::Colour(0xff1e1e1e)); }

    std::vector<std::unique_ptr<ardel::ValueField>> values;
    std::vector<std::unique_ptr<ardel::TimecodeField>> timecodes;
};

void Fields(benchmark::State& state) {
    FieldPanel panel;
    morvel::Image frame(morvel::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    for (auto _ : state) {
        morvel::Graphics g(frame);
        panel.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(frame.getPixelAt(50, 12));
    }
}

}  // namespace

BENCHMARK(Translate)->Name("TranslateKey96:morvel")->Unit(benchmark::kNanosecond);
BENCHMARK(Fields)->Name("Fields200:morvel")->Unit(benchmark::kMicrosecond);
