// pe_run DLL
//
// Loads the 32-bit Windows ScriptDll.dll the way the Windows loader does and
// runs its x86 code in an emulated CPU (Unicorn), so that the DLL itself is
// exercised on a machine that cannot run 32-bit code:
//   - maps the sections at a base other than the preferred one, with their
//     page protections, and applies the base relocations;
//   - binds the imports (only KERNEL32!DisableThreadLibraryCalls is
//     provided: the DLL must need nothing else);
//   - calls the entry point for process attach and detach (stdcall, must
//     return TRUE, and call DisableThreadLibraryCalls once, on attach);
//   - finds the exports by name and by ordinal (1 and 2, the same code);
//   - calls script_Info and script_Get as a C caller does (arguments pushed
//     right to left, removed by the caller), checking that each returns its
//     argument, leaves the stack to the caller and stores the right values;
//   - reads the table out of the emulated memory, checking that it and its
//     strings lie in read-only sections.
// It prints the table in the same form as table_probe, so the two outputs
// can be compared. Exit status: 0 fine, 1 a check failed (reasons on stderr).
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBase = 0x20000000;   // not the DLL's preferred base: forces relocation
constexpr uint32_t kStubs = 0x00100000;  // import stubs
constexpr uint32_t kStack = 0x00200000, kStackSize = 0x10000;
constexpr uint32_t kReturn = 0x00300000;  // return address of every call; emulation stops here
constexpr uint32_t kData = 0x00400000;    // the caller's variables
constexpr uint32_t kPage = 0x1000;

int failures = 0;
void fail(const std::string& what) {
    std::fprintf(stderr, "pe_run: %s\n", what.c_str());
    ++failures;
}

struct Image {
    std::vector<uint8_t> file;
    uint32_t u16(std::size_t off) const { return file.at(off) | file.at(off + 1) << 8; }
    uint32_t u32(std::size_t off) const {
        return uint32_t(file.at(off)) | uint32_t(file.at(off + 1)) << 8 | uint32_t(file.at(off + 2)) << 16 |
               uint32_t(file.at(off + 3)) << 24;
    }
};

struct Section {
    uint32_t rva, size, rawOffset, rawSize, flags;
};

class Cpu {
public:
    Cpu() {
        if (uc_open(UC_ARCH_X86, UC_MODE_32, &uc_) != UC_ERR_OK) throw std::runtime_error("uc_open failed");
    }
    ~Cpu() { uc_close(uc_); }
    uc_engine* uc() { return uc_; }

    void map(uint32_t addr, uint32_t size, uint32_t prot) { check(uc_mem_map(uc_, addr, size, prot), "map"); }
    void protect(uint32_t addr, uint32_t size, uint32_t prot) {
        check(uc_mem_protect(uc_, addr, size, prot), "protect");
    }
    void write(uint32_t addr, const void* p, std::size_t n) { check(uc_mem_write(uc_, addr, p, n), "write"); }
    void write32(uint32_t addr, uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        write(addr, b, 4);
    }
    uint32_t read32(uint32_t addr) {
        uint8_t b[4];
        check(uc_mem_read(uc_, addr, b, 4), "read");
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    std::string readString(uint32_t addr) {
        std::string s;
        for (char c; s.size() < (1u << 24); ++addr) {
            check(uc_mem_read(uc_, addr, &c, 1), "read string");
            if (!c) return s;
            s += c;
        }
        throw std::runtime_error("unterminated string");
    }
    uint32_t reg(int r) {
        uint32_t v = 0;
        uc_reg_read(uc_, r, &v);
        return v;
    }

    struct Result {
        uint32_t eax;
        int32_t popped;  // bytes of arguments the callee removed from the stack
    };
    // Calls the function at addr: arguments pushed right to left, then the
    // return address; emulates until the function returns there.
    Result call(uint32_t addr, const std::vector<uint32_t>& args) {
        uint32_t esp = kStack + kStackSize - 0x100;
        for (auto it = args.rbegin(); it != args.rend(); ++it) write32(esp -= 4, *it);
        write32(esp -= 4, kReturn);
        uint32_t afterReturn = esp + 4;  // where ESP stands when a cdecl callee returns
        uc_reg_write(uc_, UC_X86_REG_ESP, &esp);
        uc_err err = uc_emu_start(uc_, addr, kReturn, 0, 1000000);
        if (err != UC_ERR_OK) throw std::runtime_error(std::string("emulation failed: ") + uc_strerror(err));
        if (reg(UC_X86_REG_EIP) != kReturn) throw std::runtime_error("the function did not return");
        return {reg(UC_X86_REG_EAX), int32_t(reg(UC_X86_REG_ESP) - afterReturn)};
    }

private:
    static void check(uc_err e, const char* what) {
        if (e != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(e));
    }
    uc_engine* uc_ = nullptr;
};

struct ImportCall {
    uint32_t count = 0;
    uint32_t lastArg = 0;
};

void onDisableThreadLibraryCalls(uc_engine* uc, uint64_t, uint32_t, void* user) {
    auto* calls = static_cast<ImportCall*>(user);
    uint32_t esp = 0, arg = 0, one = 1;
    uc_reg_read(uc, UC_X86_REG_ESP, &esp);
    uc_mem_read(uc, esp + 4, &arg, 4);
    ++calls->count;
    calls->lastArg = arg;
    uc_reg_write(uc, UC_X86_REG_EAX, &one);  // TRUE; the stub's "ret 4" follows
}

uint32_t fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

uint32_t roundUp(uint32_t v, uint32_t to) { return (v + to - 1) / to * to; }

int run(const char* path) {
    Image img;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    img.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    // Headers.
    if (img.u16(0) != 0x5A4D) throw std::runtime_error("no MZ header");
    const uint32_t pe = img.u32(0x3C);
    if (img.u32(pe) != 0x00004550) throw std::runtime_error("no PE signature");
    if (img.u16(pe + 4) != 0x014C) fail("machine is not i386");
    const uint32_t nSections = img.u16(pe + 6), optSize = img.u16(pe + 20), characteristics = img.u16(pe + 22);
    if (!(characteristics & 0x2000)) fail("the DLL flag is not set");
    const uint32_t opt = pe + 24;
    if (img.u16(opt) != 0x010B) throw std::runtime_error("not a PE32 optional header");
    const uint32_t entry = img.u32(opt + 16), imageBase = img.u32(opt + 28);
    const uint32_t sizeOfImage = img.u32(opt + 56), sizeOfHeaders = img.u32(opt + 60);
    auto dir = [&](int i) { return std::pair<uint32_t, uint32_t>{img.u32(opt + 96 + 8 * i), img.u32(opt + 100 + 8 * i)}; };
    const auto [exportRva, exportSize] = dir(0);
    const auto [importRva, importSize] = dir(1);
    const auto [relocRva, relocSize] = dir(5);
    (void)exportSize;
    (void)importSize;

    std::vector<Section> sections;
    for (uint32_t i = 0, s = opt + optSize; i < nSections; ++i, s += 40)
        sections.push_back({img.u32(s + 12), img.u32(s + 8), img.u32(s + 20), img.u32(s + 16), img.u32(s + 36)});

    // Map the image: headers and sections, written while everything is writable.
    Cpu cpu;
    const uint32_t imageSize = roundUp(sizeOfImage, kPage);
    cpu.map(kBase, imageSize, UC_PROT_ALL);
    cpu.write(kBase, img.file.data(), std::min<std::size_t>(sizeOfHeaders, img.file.size()));
    for (const Section& s : sections) {
        uint32_t n = std::min(s.rawSize, s.size ? s.size : s.rawSize);
        if (n) cpu.write(kBase + s.rva, img.file.data() + s.rawOffset, n);
    }

    // Base relocations: the DLL is not at its preferred base.
    const uint32_t delta = kBase - imageBase;
    if (relocRva == 0) fail("no base relocations: the DLL can only load at its preferred base");
    for (uint32_t block = relocRva; block < relocRva + relocSize;) {
        uint32_t page = cpu.read32(kBase + block), size = cpu.read32(kBase + block + 4);
        if (size < 8) break;
        for (uint32_t e = block + 8; e < block + size; e += 2) {
            uint8_t b[2];
            uc_mem_read(cpu.uc(), kBase + e, b, 2);
            uint32_t v = b[0] | b[1] << 8, type = v >> 12, off = v & 0xFFF;
            if (type == 3) {  // HIGHLOW
                cpu.write32(kBase + page + off, cpu.read32(kBase + page + off) + delta);
            } else if (type != 0) {
                fail("unexpected relocation type " + std::to_string(type));
            }
        }
        block += size;
    }

    // Imports: KERNEL32!DisableThreadLibraryCalls and nothing else.
    cpu.map(kStubs, kPage, UC_PROT_READ | UC_PROT_EXEC);
    const uint8_t ret4[] = {0xC2, 0x04, 0x00};  // ret 4: the stub of a stdcall function of one argument
    cpu.write(kStubs, ret4, sizeof ret4);
    ImportCall disableCalls;
    uc_hook hook;
    uc_hook_add(cpu.uc(), &hook, UC_HOOK_CODE, reinterpret_cast<void*>(onDisableThreadLibraryCalls), &disableCalls,
                kStubs, kStubs);
    for (uint32_t d = importRva; importRva && cpu.read32(kBase + d + 12); d += 20) {
        std::string dll = cpu.readString(kBase + cpu.read32(kBase + d + 12));
        for (char& c : dll) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        uint32_t lookup = cpu.read32(kBase + d), iat = cpu.read32(kBase + d + 16);
        if (!lookup) lookup = iat;
        for (uint32_t i = 0;; i += 4) {
            uint32_t thunk = cpu.read32(kBase + lookup + i);
            if (!thunk) break;
            std::string fn = thunk & 0x80000000 ? "#" + std::to_string(thunk & 0xFFFF) : cpu.readString(kBase + thunk + 2);
            if (dll == "kernel32.dll" && fn == "DisableThreadLibraryCalls")
                cpu.write32(kBase + iat + i, kStubs);
            else
                fail("imports " + dll + "!" + fn + ": the DLL must need nothing but DisableThreadLibraryCalls");
        }
    }
    if (failures) return 1;

    // Section protections as the loader sets them.
    cpu.protect(kBase, roundUp(sizeOfHeaders, kPage), UC_PROT_READ);
    for (const Section& s : sections) {
        uint32_t prot = UC_PROT_NONE;
        if (s.flags & 0x20000000) prot |= UC_PROT_EXEC;
        if (s.flags & 0x40000000) prot |= UC_PROT_READ;
        if (s.flags & 0x80000000) prot |= UC_PROT_WRITE;
        cpu.protect(kBase + s.rva, roundUp(std::max(s.size, 1u), kPage), prot);
    }
    auto inReadOnlySection = [&](uint32_t addr, uint32_t size) {
        for (const Section& s : sections)
            if (addr >= kBase + s.rva && addr + size <= kBase + s.rva + std::max(s.size, s.rawSize))
                return !(s.flags & 0x80000000);
        return false;
    };

    cpu.map(kStack, kStackSize, UC_PROT_READ | UC_PROT_WRITE);
    cpu.map(kReturn, kPage, UC_PROT_READ | UC_PROT_EXEC);
    cpu.map(kData, kPage, UC_PROT_READ | UC_PROT_WRITE);

    // The entry point: process attach, then process detach.
    Cpu::Result r = cpu.call(kBase + entry, {kBase, 1, 0});
    if (r.eax == 0) fail("the entry point fails process attach");
    if (r.popped != 12) fail("the entry point is not stdcall (removed " + std::to_string(r.popped) + " bytes)");
    if (disableCalls.count != 1 || disableCalls.lastArg != kBase)
        fail("process attach does not call DisableThreadLibraryCalls once with the module handle");

    // Exports by name and by ordinal.
    const uint32_t ex = kBase + exportRva;
    const uint32_t ordinalBase = cpu.read32(ex + 16), nFunctions = cpu.read32(ex + 20), nNames = cpu.read32(ex + 24);
    const uint32_t functions = kBase + cpu.read32(ex + 28), names = kBase + cpu.read32(ex + 32),
                   ordinals = kBase + cpu.read32(ex + 36);
    if (nFunctions != 2 || nNames != 2) fail("the DLL does not export exactly two functions by name");
    auto byOrdinal = [&](uint32_t ordinal) { return kBase + cpu.read32(functions + 4 * (ordinal - ordinalBase)); };
    auto byName = [&](const std::string& name) -> uint32_t {
        for (uint32_t i = 0; i < nNames; ++i)
            if (cpu.readString(kBase + cpu.read32(names + 4 * i)) == name) {
                uint8_t b[2];
                uc_mem_read(cpu.uc(), ordinals + 2 * i, b, 2);
                return kBase + cpu.read32(functions + 4 * (b[0] | b[1] << 8));
            }
        fail("no export named " + name);
        return 0;
    };
    const uint32_t get = byName("script_Get"), info = byName("script_Info");
    if (failures) return 1;
    if (byOrdinal(1) != get) fail("ordinal 1 is not script_Get");
    if (byOrdinal(2) != info) fail("ordinal 2 is not script_Info");

    // script_Info over several prior values.
    for (uint32_t prior : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
        cpu.write32(kData, prior);
        r = cpu.call(info, {kData});
        if (r.eax != kData) fail("script_Info does not return its argument");
        if (r.popped != 0) fail("script_Info removes its own argument: not the C calling convention");
        if (cpu.read32(kData) != 8192) fail("script_Info does not store 8192");
    }

    // script_Get, twice.
    uint32_t table = 0, count = 0;
    for (int i = 0; i < 2; ++i) {
        cpu.write32(kData + 16, 0xDEADBEEF);
        cpu.write32(kData + 20, 0xDEADBEEF);
        r = cpu.call(get, {kData + 16, kData + 20});
        if (r.eax != kData + 16) fail("script_Get does not return its first argument");
        if (r.popped != 0) fail("script_Get removes its own arguments: not the C calling convention");
        if (i == 1 && (cpu.read32(kData + 16) != table || cpu.read32(kData + 20) != count))
            fail("two calls of script_Get differ");
        table = cpu.read32(kData + 16);
        count = cpu.read32(kData + 20);
    }

    r = cpu.call(kBase + entry, {kBase, 0, 0});
    if (r.eax == 0) fail("the entry point fails process detach");
    if (disableCalls.count != 1) fail("process detach calls DisableThreadLibraryCalls");

    if (count == 0 || count > 100000) throw std::runtime_error("implausible count " + std::to_string(count));
    if (!inReadOnlySection(table, 8 * count)) fail("the table is not in a read-only section");
    std::printf("info %u\n", cpu.read32(kData));
    std::printf("count %u\n", count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t namePtr = cpu.read32(table + 8 * i), textPtr = cpu.read32(table + 8 * i + 4);
        std::string name = cpu.readString(namePtr), text = cpu.readString(textPtr);
        if (!inReadOnlySection(namePtr, uint32_t(name.size()) + 1) || !inReadOnlySection(textPtr, uint32_t(text.size()) + 1))
            fail("the strings of entry " + std::to_string(i) + " are not in a read-only section");
        std::printf("%u %s %lu %08" PRIx32 "\n", i, name.c_str(), static_cast<unsigned long>(text.size()), fnv1a(text));
    }
    std::fflush(stdout);
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pe_run DLL\n");
        return 2;
    }
    try {
        return run(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pe_run: %s\n", e.what());
        return 1;
    }
}
