// table_probe / win32_probe: loads ScriptDll as the workbench does, checks
// what the exports promise, and prints the table in a form that the native
// and the Windows build can be compared by:
//
//   info 8192
//   count N
//   INDEX NAME SIZE FNV1A32-OF-TEXT      (one line per entry)
//
// usage: win32_probe LIBRARY          the table
//        win32_probe --version LIBRARY  the version block (Windows only)
//
// Built natively (dlopen) and for 32-bit Windows (LoadLibrary, exports by
// name and by ordinal, calls checked for the C calling convention).
// Exit status: 0 fine, 1 a promise broken (reason on stderr), 2 bad usage.
#include <cinttypes>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "ScriptDll.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using GetFn = const ScriptEntry** (SCRIPTDLL_CALL*)(const ScriptEntry**, int32_t*);
using InfoFn = int32_t* (SCRIPTDLL_CALL*)(int32_t*);

// Counts every broken promise so far. `main` keeps checking after a failure, so one run reports
// all of them, and it exits 1 when this is above zero.
int failures = 0;

// Reports one broken promise on stderr and counts it. It returns nothing, so a caller that must
// stop writes "return fail(...), 1" to give the exit status in the same statement.
void fail(const char* what) {
    std::fprintf(stderr, "win32_probe: %s\n", what);
    ++failures;
}

uint32_t fnv1a(const char* s) {
    // FNV-1a starts from the 32-bit offset basis. For each byte it XORs the byte in and multiplies
    // by the prime, wrapping modulo 2^32. The cast to unsigned char keeps bytes above 127 from
    // sign-extending, so both builds hash the same text alike. An empty string returns the basis
    // unchanged.
    uint32_t h = 2166136261u;
    for (; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    return h;
}

#if defined(_WIN32) && defined(__i386__)
// Calls the export with the arguments pushed by hand and removed by the
// caller, and returns how far the stack pointer moved: zero for a C-calling-
// convention function, 8 for one that removes its own two arguments.
long stackDriftGet(GetFn fn, const ScriptEntry** table, int32_t* count, const ScriptEntry*** result) {
    // ESI holds ESP from before the pushes. After the call and the caller's own "addl $8",
    // subtracting ESP leaves 0 if the callee left the stack alone, or 8 if it also popped its
    // arguments. The early clobber keeps ESI away from the inputs, and "1" ties count to EAX,
    // which the call then overwrites with the return value.
    long drift;
    const ScriptEntry** ret;
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "pushl %[count]\n\t"
        "pushl %[table]\n\t"
        "call *%[fn]\n\t"
        "addl $8, %%esp\n\t"
        "subl %%esp, %%esi\n\t"
        : "=&S"(drift), "=a"(ret)
        : [fn] "b"(fn), [table] "D"(table), [count] "1"(count)
        : "ecx", "edx", "memory", "cc");
    *result = ret;
    return drift;
}

// Same check with one pushed argument, so a callee that pops its own argument gives a drift of 4
// instead of 0.
long stackDriftInfo(InfoFn fn, int32_t* info, int32_t** result) {
    long drift;
    int32_t* ret;
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "pushl %[info]\n\t"
        "call *%[fn]\n\t"
        "addl $4, %%esp\n\t"
        "subl %%esp, %%esi\n\t"
        : "=&S"(drift), "=a"(ret)
        : [fn] "b"(fn), [info] "D"(info)
        : "ecx", "edx", "memory", "cc");
    *result = ret;
    return drift;
}
#endif

#if defined(_WIN32)
// Finds the loaded DLL's file and reads its version resource. It prints the fixed versions, the
// file type, the first translation and five strings under that translation. A missing string
// prints "(missing)" rather than failing.
int printVersion(HMODULE lib) {
    char path[MAX_PATH];
    if (!GetModuleFileNameA(lib, path, sizeof path)) return fail("GetModuleFileName failed"), 1;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return fail("the DLL has no version block"), 1;
    // Static, so 64 KiB does not sit on the stack; a block that declares itself larger is refused
    // rather than cut short.
    static char block[65536];
    if (size > sizeof block || !GetFileVersionInfoA(path, 0, size, block))
        return fail("cannot read the version block"), 1;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(block, "\\", reinterpret_cast<void**>(&fixed), &len) || !fixed)
        return fail("the version block has no fixed part"), 1;
    // Each MS/LS pair holds four 16-bit parts, high word first. For example, MS 0x00020003 with LS
    // 0x00040005 prints 2.3.4.5.
    auto quad = [](const char* what, DWORD ms, DWORD ls) {
        std::printf("%s %u.%u.%u.%u\n", what, unsigned(HIWORD(ms)), unsigned(LOWORD(ms)), unsigned(HIWORD(ls)),
                    unsigned(LOWORD(ls)));
    };
    quad("fixed file version", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    quad("fixed product version", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    std::printf("file type %s\n", fixed->dwFileType == VFT_DLL ? "dll" : "other");
    WORD* lang = nullptr;
    // The value is an array of (language, code page) WORD pairs; len below 4 means not even one
    // pair, and only the first pair is used.
    if (!VerQueryValueA(block, "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&lang), &len) || len < 4)
        return fail("the version block has no translation"), 1;
    std::printf("translation %04x %u\n", unsigned(lang[0]), unsigned(lang[1]));
    for (const char* key : {"FileDescription", "InternalName", "OriginalFilename", "FileVersion", "ProductVersion"}) {
        char query[128];
        // Each WORD becomes four lower-case hex digits, so 0x0409 with 0x04b0 gives
        // "\StringFileInfo\040904b0\FileVersion".
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", unsigned(lang[0]), unsigned(lang[1]),
                      key);
        char* value = nullptr;
        if (VerQueryValueA(block, query, reinterpret_cast<void**>(&value), &len) && value)
            std::printf("%s %s\n", key, value);
        else
            std::printf("%s (missing)\n", key);
    }
    return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // Version mode needs exactly two arguments with the flag first; in either mode the library is
    // the last argument.
    bool version = argc == 3 && std::strcmp(argv[1], "--version") == 0;
    if (!(argc == 2 || version)) {
        std::fprintf(stderr, "usage: win32_probe [--version] LIBRARY\n");
        return 2;
    }
    const char* path = argv[argc - 1];

#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);  // line feeds as on the native side, not CR LF
    HMODULE lib = LoadLibraryA(path);
    if (!lib) {
        std::fprintf(stderr, "win32_probe: cannot load %s (error %lu)\n", path, GetLastError());
        return 1;
    }
    // Returns before looking up exports, so --version works on a DLL that lacks them.
    if (version) return printVersion(lib);
    auto get = reinterpret_cast<GetFn>(reinterpret_cast<void*>(GetProcAddress(lib, "script_Get")));
    auto info = reinterpret_cast<InfoFn>(reinterpret_cast<void*>(GetProcAddress(lib, "script_Info")));
    // MAKEINTRESOURCEA turns the ordinal into the name argument; ordinals 1 and 2 must be exactly
    // these two exports, and nothing may sit at 3.
    auto get1 = reinterpret_cast<GetFn>(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(1))));
    auto info2 = reinterpret_cast<InfoFn>(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(2))));
    // Missing names stop the run, since the calls below would go through null; the other export
    // checks are only counted.
    if (!get || !info) return fail("script_Get or script_Info not exported by name"), 1;
    if (get1 != get) fail("ordinal 1 is not script_Get");
    if (info2 != info) fail("ordinal 2 is not script_Info");
    if (GetProcAddress(lib, MAKEINTRESOURCEA(3))) fail("an export at ordinal 3");
    // A leading underscore or an "@8" suffix would mean a decorated name instead of the plain one.
    if (GetProcAddress(lib, "_script_Get") || GetProcAddress(lib, "script_Get@8"))
        fail("a decorated export name");
#else
    // Exits 2, as for bad usage, since the flag cannot work here at all.
    if (version) return fail("--version needs the Windows build"), 2;
    // RTLD_NOW resolves every symbol at load time, so unresolved references fail here and not at
    // the first call.
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "win32_probe: %s\n", dlerror());
        return 1;
    }
    auto get = reinterpret_cast<GetFn>(dlsym(lib, "script_Get"));
    auto info = reinterpret_cast<InfoFn>(dlsym(lib, "script_Info"));
    if (!get || !info) return fail("script_Get or script_Info not exported"), 1;
#endif

    const ScriptEntry* table = nullptr;
    // The sentinels -1 and -2 differ, so a script_Get that leaves either count untouched fails the
    // comparison below.
    int32_t count = -1;
    if (get(&table, &count) != &table) fail("script_Get does not return its first argument");
    const ScriptEntry* again = nullptr;
    int32_t count2 = -2;
    get(&again, &count2);
    if (again != table || count2 != count) fail("two calls of script_Get differ");

    int32_t value = 0;
    // Starts from 0, -1 and INT32_MAX to check that script_Info overwrites whatever is there; the
    // last result is what gets printed.
    for (int32_t prior : {0, -1, 0x7fffffff}) {
        value = prior;
        if (info(&value) != &value) fail("script_Info does not return its argument");
        if (value != SCRIPTDLL_INFO) fail("script_Info does not store 8192");
    }

#if defined(_WIN32) && defined(__i386__)
    // Fresh outputs, so the values from the hand-made calls are compared with the ordinary call's
    // table and count.
    const ScriptEntry** gotTable = nullptr;
    int32_t* gotInfo = nullptr;
    const ScriptEntry* t3 = nullptr;
    int32_t c3 = 0, v3 = 0;
    if (stackDriftGet(get, &t3, &c3, &gotTable) != 0) fail("script_Get removes its own arguments (not cdecl)");
    if (stackDriftInfo(info, &v3, &gotInfo) != 0) fail("script_Info removes its own arguments (not cdecl)");
    if (gotTable != &t3 || t3 != table || c3 != count) fail("script_Get called by hand gives another table");
    if (gotInfo != &v3 || v3 != SCRIPTDLL_INFO) fail("script_Info called by hand gives another value");
#endif

    std::printf("info %" PRId32 "\n", value);
    std::printf("count %" PRId32 "\n", count);
    for (int32_t i = 0; i < count; ++i)
        std::printf("%" PRId32 " %s %lu %08" PRIx32 "\n", i, table[i].name,
                    static_cast<unsigned long>(std::strlen(table[i].text)), fnv1a(table[i].text));
    std::fflush(stdout);
    return failures ? 1 : 0;
}
