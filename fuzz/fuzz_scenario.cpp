// Any bytes as a scenario file: loaded and run, or refused with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/scenario.h"
#include "lang/interp.h"

// Scenarios run on the prepared engine only: a fuzzed netlist is no test of
// ours when a real simulator runs it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("VELDRANE_ENGINES", "prepared", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    vh::Limits limits;
    limits.steps = 20000;
    limits.depth = 40;
    limits.vectorSize = 100000;
    limits.lineLength = 4096;
    auto out = vh::runScenario(SCRIPTDLL_PATH, text, nullptr, &limits);
    (void)out;
    return 0;
}
