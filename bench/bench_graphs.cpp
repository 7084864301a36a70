// Plotting a long waveform, side by side with a hand-written C++ pass over
// the same data doing the same work: Plot evaluates v*2 over 1,000,000
// points and checks both axes for log grading (/autoxlog /autoylog).
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/host.h"

#ifndef SCRIPTDLL_PATH
#define SCRIPTDLL_PATH "libScriptDll.so"
#endif

namespace {

constexpr std::size_t kPoints = 1000000;

std::vector<double> timeAxis() {
    std::vector<double> t(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) t[i] = 1e-9 * static_cast<double>(i + 1);
    return t;
}

std::vector<double> wave(const std::vector<double>& t) {
    std::vector<double> v(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) v[i] = 1.5 + std::sin(2 * M_PI * 1e5 * t[i]);
    return v;
}

void PlotMillionPoints(benchmark::State& state) {
    vh::Host host(SCRIPTDLL_PATH);
    std::vector<double> t = timeAxis();
    vh::DataGroup g;
    g.name = "tran1";
    vh::Value tv = vh::Value::numbers(t);
    tv.setUnits("Secs");
    vh::Value vv = vh::Value::numbers(wave(t));
    vv.setUnits("V");
    vv.setX(std::make_shared<const vh::Value>(tv));
    g.set("time", tv);
    g.set("v", vv);
    host.data.add(std::move(g));
    host.data.setCurrent("tran1");
    for (auto _ : state) {
        if (!host.runLine(state.range(0) ? "Plot /autoxlog /autoylog /name twice :v*2" : "Plot /name twice :v*2")) state.SkipWithError("Plot failed");
        state.PauseTiming();
        host.desktop.windows.clear();
        host.desktop.currentGraphWindow = 0;
        state.ResumeTiming();
    }
    state.counters["ns_per_point"] = benchmark::Counter(kPoints * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(PlotMillionPoints)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same work by hand: the doubled values into a new vector, and the
// smallest and largest of x and y for the log decision.
void HandPassMillionPoints(benchmark::State& state) {
    std::vector<double> t = timeAxis(), v = wave(t);
    for (auto _ : state) {
        std::vector<double> w(kPoints);
        double lo = INFINITY, hi = -INFINITY, xlo = INFINITY, xhi = -INFINITY;
        for (std::size_t i = 0; i < kPoints; ++i) {
            w[i] = v[i] * 2;
            lo = std::min(lo, w[i]);
            hi = std::max(hi, w[i]);
            xlo = std::min(xlo, t[i]);
            xhi = std::max(xhi, t[i]);
        }
        benchmark::DoNotOptimize(w.data());
        benchmark::DoNotOptimize(lo + hi + xlo + xhi);
    }
    state.counters["ns_per_point"] = benchmark::Counter(kPoints * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(HandPassMillionPoints)->Unit(benchmark::kMillisecond);

// The main cursor to the next peak on a curve of 1,000,000 points (a 100 kHz
// sine over 1 ms: 100 peaks), the cursor put back at the start each time.
void NextPeakMillionPoints(benchmark::State& state) {
    vh::Host host(SCRIPTDLL_PATH);
    std::vector<double> t = timeAxis();
    vh::DataGroup g;
    g.name = "tran1";
    vh::Value tv = vh::Value::numbers(t);
    tv.setUnits("Secs");
    vh::Value vv = vh::Value::numbers(wave(t));
    vv.setUnits("V");
    vv.setX(std::make_shared<const vh::Value>(tv));
    g.set("time", tv);
    g.set("v", vv);
    host.data.add(std::move(g));
    host.data.setCurrent("tran1");
    if (!host.runLine("Plot /name v :v") || !host.runLine("toggle_cursor_on_off /ne")) state.SkipWithError("set-up failed");
    for (auto _ : state) {
        state.PauseTiming();
        host.runLine("PlaceCursor /main 1e-9 0");
        state.ResumeTiming();
        if (!host.runLine("cursor_next_peak /ne")) state.SkipWithError("cursor_next_peak failed");
    }
    state.counters["ns_per_point"] = benchmark::Counter(kPoints * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(NextPeakMillionPoints)->Unit(benchmark::kMillisecond);

// The same work by hand, fused into one pass where it can be: the visible
// x and y ranges (the step counts only peaks within the y range, widened by
// 1%, and measures "on a peak" against the x span), every local maximum,
// then the first beyond the cursor.
void HandNextPeakMillionPoints(benchmark::State& state) {
    std::vector<double> t = timeAxis(), v = wave(t);
    for (auto _ : state) {
        double lo = INFINITY, hi = -INFINITY, xlo = t.front(), xhi = t.back();  // time rises
        for (double y : v) {
            lo = y < lo ? y : lo;
            hi = y > hi ? y : hi;
        }
        double d = (hi - lo) * 0.01;
        std::vector<double> px, py;
        for (std::size_t i = 1; i + 1 < kPoints; ++i)
            if (v[i] > v[i - 1] && v[i] >= v[i + 1] && v[i] >= lo - d && v[i] <= hi + d) {
                px.push_back(t[i]);
                py.push_back(v[i]);
            }
        benchmark::DoNotOptimize(xlo + xhi);
        double cursor = 1e-9, next = NAN;
        for (double x : px)
            if (x > cursor) {
                next = x;
                break;
            }
        benchmark::DoNotOptimize(next);
    }
    state.counters["ns_per_point"] = benchmark::Counter(kPoints * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(HandNextPeakMillionPoints)->Unit(benchmark::kMillisecond);

// The least a hand pass can do: the local maxima and the first beyond the
// cursor, without the visible ranges.
void HandPeaksOnlyMillionPoints(benchmark::State& state) {
    std::vector<double> t = timeAxis(), v = wave(t);
    for (auto _ : state) {
        std::vector<double> px;
        for (std::size_t i = 1; i + 1 < kPoints; ++i)
            if (v[i] > v[i - 1] && v[i] >= v[i + 1]) px.push_back(t[i]);
        double next = NAN;
        for (double x : px)
            if (x > 1e-9) {
                next = x;
                break;
            }
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(HandPeaksOnlyMillionPoints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
