// The measurement functions on 1,000,000 unevenly spaced points, called as a
// user calls them (an expression running the uf_* script, which calls the
// built-ins), side by side with a hand-written C++ pass computing the same
// answer.  Each benchmark checks that the two answers agree to 1e-9.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>

#include "core/host.h"

#ifndef SCRIPTDLL_PATH
#define SCRIPTDLL_PATH "libScriptDll.so"
#endif

namespace {

constexpr std::size_t kPoints = 1000000;
constexpr double kTau = 1e-4;

// 0 to 1 ms, the step between points varying by +-40 %.
std::vector<double> unevenTime() {
    std::vector<double> t(kPoints);
    double x = 0;
    for (std::size_t i = 0; i < kPoints; ++i) {
        t[i] = x;
        x += 1e-9 * (1 + 0.4 * std::sin(0.37 * static_cast<double>(i)));
    }
    return t;
}

// An RC step at 0.1 ms: 0 before, 1 - exp(-(t - 0.1 ms) / tau) after.
std::vector<double> rcStep(const std::vector<double>& t) {
    std::vector<double> v(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) v[i] = t[i] < 1e-4 ? 0 : 1 - std::exp(-(t[i] - 1e-4) / kTau);
    return v;
}

// A 10 kHz sine.
std::vector<double> sine(const std::vector<double>& t) {
    std::vector<double> v(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) v[i] = std::sin(2 * M_PI * 1e4 * t[i] + 0.3);
    return v;
}

// 10 Hz to 10 MHz, log spaced; a second-order band-pass at 10 kHz, Q = 2.
std::vector<double> logFrequency() {
    std::vector<double> f(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) f[i] = 10 * std::pow(1e6, static_cast<double>(i) / (kPoints - 1));
    return f;
}

std::vector<std::complex<double>> bandPass(const std::vector<double>& f) {
    std::vector<std::complex<double>> h(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        double r = f[i] / 1e4;
        h[i] = 1.0 / std::complex<double>(1, 2 * (r - 1 / r));
    }
    return h;
}

void addGroup(vh::Host& host, const std::vector<double>& x, const char* xName, const char* xUnits, vh::Value v) {
    vh::DataGroup g;
    g.name = "run1";
    vh::Value xv = vh::Value::numbers(x);
    xv.setUnits(xUnits);
    v.setX(std::make_shared<const vh::Value>(xv));
    g.set(xName, xv);
    g.set("v", v);
    host.data.add(std::move(g));
    host.data.setCurrent("run1");
}

// Runs LINE (which sets global:r) as often as the state asks and checks r
// against the hand-computed answer.
void measure(benchmark::State& state, vh::Host& host, const std::string& line, double want) {
    if (!host.runLine("reg_user_funcs")) state.SkipWithError("reg_user_funcs failed");
    for (auto _ : state)
        if (!host.runLine(line)) state.SkipWithError(("failed: " + line).c_str());
    const vh::Value* r = host.interp.global("r");
    if (!r || r->size() != 1 || !(std::abs(r->real(0) - want) <= 1e-9 * std::abs(want)))
        state.SkipWithError(("answer differs from the hand pass: " + line).c_str());
    state.counters["answer"] = r ? r->real(0) : NAN;
}

// ---------------------------------------------------------------- Rise

// The hand pass: the levels from the extremes, the first rising crossing of
// 10 % after the start, then the first of 90 % after it.
double handRise(const std::vector<double>& t, const std::vector<double>& v) {
    double lo = v[0], hi = v[0];
    for (double y : v) lo = std::min(lo, y), hi = std::max(hi, y);
    double low = lo + 0.1 * (hi - lo), high = hi - 0.1 * (hi - lo);
    auto cross = [&](double level, std::size_t from, double after, double& at) {
        for (std::size_t i = from + 1; i < v.size(); ++i)
            if (v[i - 1] < level && v[i] > level) {
                double x = t[i - 1] + (level - v[i - 1]) * (t[i] - t[i - 1]) / (v[i] - v[i - 1]);
                if (x > after) {
                    at = x;
                    return i;
                }
            }
        return v.size();
    };
    double first = 0, second = 0;
    std::size_t i = cross(low, 0, t[0], first);
    cross(high, i - 1, first, second);
    return second - first;
}

void RiseScript(benchmark::State& state) {
    vh::Host host(SCRIPTDLL_PATH);
    std::vector<double> t = unevenTime(), v = rcStep(t);
    double want = handRise(t, v);
    addGroup(host, t, "time", "Secs", vh::Value::numbers(v));
    measure(state, host, "Let global:r = Rise(:v)", want);
}
BENCHMARK(RiseScript)->Unit(benchmark::kMillisecond);

void RiseHand(benchmark::State& state) {
    std::vector<double> t = unevenTime(), v = rcStep(t);
    for (auto _ : state) benchmark::DoNotOptimize(handRise(t, v));
}
BENCHMARK(RiseHand)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- Period

// The hand pass: the mid level from the extremes, then the first two rising
// crossings of it.
double handPeriod(const std::vector<double>& t, const std::vector<double>& v) {
    double lo = v[0], hi = v[0];
    for (double y : v) lo = std::min(lo, y), hi = std::max(hi, y);
    double mid = (lo + hi) / 2;
    double at[2];
    int found = 0;
    for (std::size_t i = 1; i < v.size() && found < 2; ++i)
        if (v[i - 1] < mid && v[i] > mid) at[found++] = t[i - 1] + (mid - v[i - 1]) * (t[i] - t[i - 1]) / (v[i] - v[i - 1]);
    return at[1] - at[0];
}

void PeriodScript(benchmark::State& state) {
    vh::Host host(SCRIPTDLL_PATH);
    std::vector<double> t = unevenTime(), v = sine(t);
    double want = handPeriod(t, v);
    addGroup(host, t, "time", "Secs", vh::Value::numbers(v));
    measure(state, host, "Let global:r = Period(:v)", want);
}
BENCHMARK(PeriodScript)->Unit(benchmark::kMillisecond);

void PeriodHand(benchmark::State& state) {
    std::vector<double> t = unevenTime(), v = sine(t);
    for (auto _ : state) benchmark::DoNotOptimize(handPeriod(t, v));
}
BENCHMARK(PeriodHand)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- Bandwidth

// The hand pass: magnitudes and the peak, the level 3 dB below it, then the
// last rising crossing before the peak and the first falling one after it.
double handBandwidth(const std::vector<double>& f, const std::vector<std::complex<double>>& h) {
    std::vector<double> m(h.size());
    std::size_t peak = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        m[i] = std::abs(h[i]);
        if (m[i] > m[peak]) peak = i;
    }
    double level = m[peak] * std::pow(10, -3.0 / 20);
    auto at = [&](std::size_t i) { return f[i - 1] + (level - m[i - 1]) * (f[i] - f[i - 1]) / (m[i] - m[i - 1]); };
    double lower = NAN, upper = NAN;
    for (std::size_t i = peak; i > 0; --i)
        if (m[i - 1] < level && m[i] > level) {
            lower = at(i);
            break;
        }
    for (std::size_t i = peak + 1; i < m.size(); ++i)
        if (m[i - 1] > level && m[i] < level) {
            upper = at(i);
            break;
        }
    return upper - lower;
}

void BandwidthScript(benchmark::State& state) {
    vh::Host host(SCRIPTDLL_PATH);
    std::vector<double> f = logFrequency();
    auto h = bandPass(f);
    double want = handBandwidth(f, h);
    std::vector<double> re(h.size()), im(h.size());
    for (std::size_t i = 0; i < h.size(); ++i) re[i] = h[i].real(), im[i] = h[i].imag();
    addGroup(host, f, "frequency", "Hz", vh::Value::complexes(re, im));
    measure(state, host, "Let global:r = Bandwidth(:v, 3)", want);
}
BENCHMARK(BandwidthScript)->Unit(benchmark::kMillisecond);

void BandwidthHand(benchmark::State& state) {
    std::vector<double> f = logFrequency();
    auto h = bandPass(f);
    for (auto _ : state) benchmark::DoNotOptimize(handBandwidth(f, h));
}
BENCHMARK(BandwidthHand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
