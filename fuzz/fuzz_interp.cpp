// Any bytes as a script, run on a full host with small limits: every fault is
// an error in the record, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vh::Host host(SCRIPTDLL_PATH);
    host.interp.limits.steps = 20000;
    host.interp.limits.depth = 40;
    host.interp.limits.vectorSize = 100000;
    host.interp.limits.lineLength = 4096;
    struct NoAnswers : vh::Answerer {
        vh::json answer(const std::string& d, const vh::json&) override { throw vh::HostFault("no answer for " + d); }
    } answers;
    host.wb.answerer = &answers;
    std::string text(reinterpret_cast<const char*>(data), size);
    host.wb.files.write("fuzz.txt", text);
    host.runLine("Execute fuzz.txt");
    return 0;
}
