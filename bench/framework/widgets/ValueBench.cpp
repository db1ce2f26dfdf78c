// Shared state: one change of a source shared by 1,000 Values with a listener each (aim: under
// 50 µs), and turning one button of a radio group on among 100 to 10,000 siblings, which costs
// a pass over the siblings (ns_per_button stays flat as the group grows).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/values/Value.h"

using namespace morvel;

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds per item of `count` items an iteration, since `start`.
double nanosecondsEach(const benchmark::State& state, Clock::time_point start, int count) {
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return state.iterations() > 0 ? ns / (double(state.iterations()) * count) : 0.0;
}

struct Sink : Value::Listener {
    void valueChanged(Value& v) override { benchmark::DoNotOptimize(&v); }
};

void SharedSetValue(benchmark::State& state) {
    const int count = int(state.range(0));
    Value first(Var(0));
    std::vector<std::unique_ptr<Value>> values;
    std::vector<Sink> sinks(static_cast<std::size_t>(count));
    for (Sink& s : sinks) {
        values.push_back(std::make_unique<Value>(first));
        values.back()->addListener(&s);
    }
    std::int64_t i = 0;
    const auto start = Clock::now();
    for (auto _ : state)
        first.setValue(++i);
    state.counters["ns_per_value"] = nanosecondsEach(state, start, count);
}

void RadioGroup(benchmark::State& state) {
    const int count = int(state.range(0));
    Component parent;
    std::vector<std::unique_ptr<TextButton>> buttons;
    for (int i = 0; i < count; ++i) {
        buttons.push_back(std::make_unique<TextButton>());
        buttons.back()->setRadioGroupId(1);
        parent.addChildComponent(buttons.back().get());
    }
    std::size_t next = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        buttons[next]->setToggleState(true, notifyNow);
        next = (next + 1) % buttons.size();
    }
    state.counters["ns_per_button"] = nanosecondsEach(state, start, count);
}

}  // namespace

BENCHMARK(SharedSetValue)->Name("SharedSetValue:morvel")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RadioGroup)->Name("RadioGroupToggle:morvel")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
