// A transient run of a 100-stage RC ladder to 100,001 points: through the
// host (the netlist from the sandbox, ngspice's shared library, every vector
// into a data group) against ngspice alone on the same netlist (`ngspice -b`,
// its results written to a raw file), in one run of this program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/host.h"
#include "services/simulator/ngspice_engine.h"

#ifndef SCRIPTDLL_PATH
#define SCRIPTDLL_PATH "libScriptDll.so"
#endif

namespace {

std::string ladder() {
    std::string n = "* 100-stage RC ladder\nV1 n0 0 PULSE(0 1 1u 1n 1n 1 2)\n";
    for (int k = 1; k <= 100; ++k) {
        n += "R" + std::to_string(k) + " n" + std::to_string(k - 1) + " n" + std::to_string(k) + " 100\n";
        n += "C" + std::to_string(k) + " n" + std::to_string(k) + " 0 1n\n";
    }
    return n + ".options interp\n.tran 1n 100u\n.end\n";
}

void LadderThroughHost(benchmark::State& state) {
    vh::Host host(SCRIPTDLL_PATH);
    host.models.get<vh::Simulator>().engine = std::make_unique<vh::NgspiceEngine>();
    host.wb.files.write(host.wb.files.key("ladder.net"), ladder());
    std::size_t points = 0;
    for (auto _ : state) {
        if (!host.runLine("run /file ladder.net")) state.SkipWithError("the run failed");
        state.PauseTiming();
        if (const vh::Value* v = host.data.vector("n100")) points = v->size();
        host.data.close(host.data.currentName());
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(LadderThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void LadderNgspiceAlone(benchmark::State& state) {
    const std::string dir = "/tmp/bench_ngspice";
    std::system(("mkdir -p " + dir).c_str());
    std::ofstream(dir + "/ladder.net") << ladder();
    const std::string cmd = "ngspice -b -r " + dir + "/ladder.raw " + dir + "/ladder.net > " + dir + "/out.txt 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("ngspice -b failed (is the ngspice package installed?)");
}
BENCHMARK(LadderNgspiceAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
