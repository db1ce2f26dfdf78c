#include <benchmark/benchmark.h>
static void A(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(s.iterations()*3); }
BENCHMARK(A)->Name("Probe:morvel"); BENCHMARK(A)->Name("Probe:peer");
