// Benchmarks of the reference host: parsing the whole table, and the
// interpreter's statement rate.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/host.h"
#include "lang/parser.h"

#ifndef SCRIPTDLL_PATH
#define SCRIPTDLL_PATH "libScriptDll.so"
#endif

namespace {

// Parses every table entry from its text, as the host does once; reports
// microseconds per kilobyte of script.
void ParseTable(benchmark::State& state) {
    vh::Library lib(SCRIPTDLL_PATH);
    std::size_t bytes = 0;
    for (int i = 0; i < lib.count(); ++i) bytes += std::strlen(lib.entries()[i].text);
    std::vector<std::unique_ptr<vh::Script>> kept;
    kept.reserve(static_cast<std::size_t>(lib.count()));
    for (auto _ : state) {
        for (int i = 0; i < lib.count(); ++i) {
            try {
                kept.push_back(vh::parseScript(lib.entries()[i].name, lib.entries()[i].text));
            } catch (const vh::ParseError&) {
            }
        }
        // The host keeps what it parsed; freeing the trees is not parsing.
        state.PauseTiming();
        kept.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["table_kB"] = static_cast<double>(bytes) / 1024.0;
    // Inverted rate of (kB x 1e-6) per iteration: microseconds per kilobyte.
    state.counters["us_per_kB"] = benchmark::Counter(static_cast<double>(bytes) / 1024.0 * 1e-6,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(ParseTable)->Unit(benchmark::kMillisecond);

// A loop of 100,000 iterations of let and arithmetic: three statements per
// iteration (the loop's own step counted as one).
void InterpreterLoop(benchmark::State& state) {
    vh::Host host(SCRIPTDLL_PATH);
    host.wb.files.write("loop.txt",
                        "Let x = 0\nfor i = 1 to 100000\n  Let x = x + i * 2\n  Let y = x - i / 4\nnext i\n");
    const double statements = 300000;
    for (auto _ : state) host.runLine("Execute loop.txt");
    // Inverted rate of (statements x 1e-9) per iteration: nanoseconds per statement.
    state.counters["ns_per_statement"] = benchmark::Counter(
        statements * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(InterpreterLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
