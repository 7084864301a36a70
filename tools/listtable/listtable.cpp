// listtable [LIBRARY]
//
// Loads ScriptDll the way the workbench does (dlopen, script_Info,
// script_Get) and prints its table: index, name and size of each entry.
// LIBRARY defaults to ../lib/libScriptDll.so beside this program.
#include <dlfcn.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "ScriptDll.h"

namespace {

using GetFn = decltype(&script_Get);
using InfoFn = decltype(&script_Info);

// Finds this program's own path through /proc/self/exe and goes to ../lib beside its folder;
// readlink adds no terminating null, so n bounds the string. If the link cannot be read, the bare
// name is left to dlopen's library search.
std::string defaultLibrary() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "libScriptDll.so";
    std::string exe(buf, static_cast<std::size_t>(n));
    return exe.substr(0, exe.find_last_of('/')) + "/../lib/libScriptDll.so";
}

}  // namespace

int main(int argc, char** argv) {
    // An argument starting with '-' is refused so an option is never taken for a library path;
    // status 2 marks usage errors, 1 failures.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: listtable [LIBRARY]\n");
        return 2;
    }
    const std::string path = argc == 2 ? argv[1] : defaultLibrary();
    // RTLD_NOW resolves every symbol at load time, so a library with unresolved dependencies fails
    // here with dlerror's message instead of later.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "listtable: %s\n", dlerror());
        return 1;
    }
    auto get = reinterpret_cast<GetFn>(dlsym(lib, "script_Get"));
    auto info = reinterpret_cast<InfoFn>(dlsym(lib, "script_Info"));
    if (!get || !info) {
        std::fprintf(stderr, "listtable: %s: no script_Get or script_Info export\n", path.c_str());
        return 1;
    }
    // info writes one int32 through the pointer; get hands back the table and its count, and the
    // loop trusts count entries with null-terminated name and text.
    int32_t value = 0;
    info(&value);
    const ScriptEntry* table = nullptr;
    int32_t count = 0;
    get(&table, &count);

    std::printf("%s\n", path.c_str());
    std::printf("script_Info: %" PRId32 "\n", value);
    std::printf("%5s  %-40s %8s\n", "index", "name", "size");
    std::size_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The size is the text's length up to its first null byte, summed into total for the
        // closing line.
        std::size_t size = std::strlen(table[i].text);
        total += size;
        std::printf("%5" PRId32 "  %-40s %8zu\n", i, table[i].name, size);
    }
    std::printf("%" PRId32 " entries, %zu bytes of text\n", count, total);
    // Closed only after the last use of table, whose strings belong to the loaded library.
    dlclose(lib);
    return 0;
}
