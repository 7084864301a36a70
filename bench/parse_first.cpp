// The first parse of a megabyte of script in a fresh process: the table's
// entries parsed over and over (as distinct scripts, all kept) until a
// megabyte of source has been read.  Prints the rate and the heap the syntax
// trees take per byte of source.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/library.h"
#include "lang/parser.h"

#ifndef SCRIPTDLL_PATH
#define SCRIPTDLL_PATH "libScriptDll.so"
#endif

int main(int argc, char** argv) {
    vh::Library lib(argc > 1 ? argv[1] : SCRIPTDLL_PATH);
    std::vector<std::string> texts;
    std::size_t bytes = 0;
    while (bytes < (1u << 20)) {
        for (int i = 0; i < lib.count(); ++i) {
            texts.emplace_back(lib.entries()[i].text);
            bytes += texts.back().size();
        }
    }
    std::vector<std::unique_ptr<vh::Script>> kept;
    kept.reserve(texts.size());
    std::size_t before = mallinfo2().uordblks;
    auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        try {
            kept.push_back(vh::parseScript(lib.entries()[i % static_cast<std::size_t>(lib.count())].name, texts[i]));
        } catch (const vh::ParseError&) {
        }
    }
    auto t1 = std::chrono::steady_clock::now();
    std::size_t after = mallinfo2().uordblks;
    double s = std::chrono::duration<double>(t1 - t0).count();
    // The trees hold a copy of their source: count it apart.
    std::printf("first parse of %.2f MB: %.2f ms, %.1f MB/s; syntax trees %.1f bytes per byte of source "
                "(%.1f with the source copy)\n",
                bytes / 1048576.0, s * 1e3, bytes / 1048576.0 / s,
                (static_cast<double>(after - before) - static_cast<double>(bytes)) / static_cast<double>(bytes),
                static_cast<double>(after - before) / static_cast<double>(bytes));
    return 0;
}
