// The emitted source, compiled: the fixture tree under fixtures/escapes is
// packed at build time into this test, and every text must come back from
// the compiled table byte for byte, in table order.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "ScriptTable.h"
#include "pack.h"
#include "temp_tree.h"

namespace fs = std::filesystem;

TEST(Emit, CompiledTableHoldsEveryTextUnchanged) {
    std::map<std::string, std::string> files;  // name -> text
    for (const auto& e : fs::recursive_directory_iterator(ESCAPES_DIR))
        if (e.is_regular_file() && e.path().extension() == ".zqscr")
            files[e.path().stem().string()] = TempTree::read(e.path());
    ASSERT_EQ(static_cast<std::size_t>(scriptdll::kScriptCount), files.size());

    for (int32_t i = 0; i < scriptdll::kScriptCount; ++i) {
        const ScriptEntry& e = scriptdll::kScriptTable[i];
        auto it = files.find(e.name);
        ASSERT_NE(it, files.end()) << e.name;
        EXPECT_EQ(std::string(e.text), it->second) << e.name;
        EXPECT_EQ(std::strlen(e.text), it->second.size()) << e.name;
        if (i > 0) {
            EXPECT_TRUE(scriptpack::lessFolded(scriptdll::kScriptTable[i - 1].name, e.name));
        }
    }
    EXPECT_STREQ(scriptdll::kScriptTable[0].name, "$$dummyScript");
}

// Bytes that the checks refuse still come out as a correct literal, so the
// emitter never depends on the checks to produce valid C++.
TEST(Emit, EscapesEveryByte) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    std::string src = scriptpack::emit({scriptpack::Source{"n", "n.zqscr", "n.zqscr", all}});
    // Every byte of the literal part is printable ASCII, and "??" never
    // reaches the compiler unescaped.
    for (char c : src) {
        unsigned char u = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (u >= 32 && u <= 126)) << static_cast<int>(u);
    }
    EXPECT_EQ(src.find("??"), std::string::npos);
    EXPECT_NE(src.find("\\001\\002"), std::string::npos);
    EXPECT_NE(src.find("\\377"), std::string::npos);
}
