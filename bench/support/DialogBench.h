#pragma once

#include <benchmark/benchmark.h>

namespace wk::bench {

// The benchmark programs of the dialogs (their main() is DialogBench.cpp) run offscreen,
// without the pause after a save, with every error box recorded rather than shown.

// Skips the benchmark with the text of an error box shown since the last look; true when
// there was one.
bool SkipIfAnErrorWasShown(benchmark::State& state);

} // namespace wk::bench
