// Any bytes as a script source: the packager's checks report faults, never
// crash; a text they accept is emitted and ordered without trouble.  The first
// line of the input is taken as the file name, the rest as its text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    auto nl = in.find('\n');
    std::string_view name = nl == std::string_view::npos ? in : in.substr(0, nl);
    std::string_view text = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
    auto nameFaults = scriptpack::checkName(name);
    auto textFaults = scriptpack::checkText(text);
    (void)scriptpack::lessFolded(name, text);
    scriptpack::Source dummy{std::string(scriptpack::kFirstEntry), "x/$$dummyScript.zqscr", "x", "** Do nothing\n"};
    scriptpack::Source src{std::string(name), "x/f.zqscr", "x/f.zqscr", std::string(text)};
    std::vector<scriptpack::Source> sources{dummy, src};
    auto faults = scriptpack::validate(sources, "x");
    if (faults.empty()) {
        if (!nameFaults.empty() || !textFaults.empty()) __builtin_trap();  // validate must see what the checks see
        scriptpack::order(sources);
        std::string out = scriptpack::emit(sources);
        if (out.empty()) __builtin_trap();
    }
    return 0;
}
