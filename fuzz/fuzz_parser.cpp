// Any bytes as a script text: the parser either gives a tree or a ParseError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lang/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto s = vh::parseScript("fuzz", text);
    } catch (const vh::ParseError&) {
    }
    return 0;
}
