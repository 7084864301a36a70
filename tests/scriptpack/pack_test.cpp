// The packager's rules: the table order, the name and text checks, and the
// refusals over small trees of sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include "pack.h"
#include "temp_tree.h"

namespace fs = std::filesystem;
using scriptpack::Source;

namespace {

// Packs each name with placeholder paths and text, since only names drive `order`, and returns the
// names in table order.
std::vector<std::string> ordered(std::vector<std::string> names) {
    std::vector<Source> sources;
    for (auto& n : names) sources.push_back(Source{n, n + ".zqscr", n + ".zqscr", "x\n"});
    scriptpack::order(sources);
    std::vector<std::string> out;
    for (auto& s : sources) out.push_back(s.name);
    return out;
}

std::vector<std::string> shuffled(std::vector<std::string> v, unsigned seed) {
    // A fixed seed gives the same permutation on every run of one build.
    std::mt19937 rng(seed);
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

struct OrderCase {
    const char* what;
    std::vector<std::string> expected;  // the table order
};

}  // namespace

TEST(Order, FollowsTheTableRules) {
    // Folding upper case to lower gives '$' (0x24) < digits (0x30) < '_' (0x5F) < letters (0x61
    // up); unfolded, 'A' (0x41) would precede '_'. In the case without tx3_value, add_elem_bb
    // folds before tx2_value yet is expected after it, inside the fixed group.
    const OrderCase cases[] = {
        {"a name comes before every longer name that begins with it",
         {"aa_find_device_type", "aa_find_device_type_2pin"}},
        {"'_' sorts before letters", {"build_step_commands", "buildcat"}},
        {"prefix chain", {"edit_LW", "edit_LW_default", "edit_LW_new"}},
        {"'$' < digits < '_' < letters", {"$dollar", "9nine", "_under", "Alpha", "zeta"}},
        {"letters are folded to lower case before comparing",
         {"del_inst_props", "del_ws", "DelGroupDialog", "Edit_Ltra", "edit_LW", "edit_mod"}},
        {"$$dummyScript is first even when a name sorts before it", {"$$dummyScript", "$", "$a", "0"}},
        {"the building blocks stand together right after tx3_value",
         {"$$dummyScript", "add_cursor", "tx2_value", "tx3_value", "add_cntl_parts_bb", "add_elem_bb",
          "add_logic_bb", "add_logic_bb_properties", "make_logic_bb_symbol", "select_cntrl_element",
          "tx3_value_x", "uf_bandwidth", "zoom_graph_fit_y"}},
        {"without tx3_value the block follows the last name not greater than it",
         {"$$dummyScript", "tx2_value", "add_elem_bb", "make_logic_bb_symbol", "uf_bandwidth"}},
        {"the block goes last when no name is greater than tx3_value",
         {"add_cursor", "tx2_value", "add_logic_bb", "select_cntrl_element"}},
        {"the block goes right after $$dummyScript when every name is greater",
         {"$$dummyScript", "add_cntl_parts_bb", "uf_bandwidth", "zoom_graph_fit_y"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Three shuffles and a reversal must all give the expected list, so the order may not
        // depend on input order.
        for (unsigned seed = 1; seed <= 3; ++seed) {
            std::vector<std::string> input = shuffled(c.expected, seed);
            EXPECT_EQ(ordered(input), c.expected);
        }
        std::vector<std::string> reversed(c.expected.rbegin(), c.expected.rend());
        EXPECT_EQ(ordered(reversed), c.expected);
    }
}

// The complete list of table entries, in table order, kept beside the tests.
TEST(Order, ReproducesTheWholeTable) {
    std::ifstream in(VELDRANE_TABLE_NAMES);
    ASSERT_TRUE(in) << "cannot read " << VELDRANE_TABLE_NAMES;
    std::vector<std::string> names;
    // One name per line, in table order; blank lines are skipped.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    // Guards against an empty or cut-short list making the comparison pass trivially.
    ASSERT_GT(names.size(), 600u);
    EXPECT_EQ(ordered(shuffled(names, 42)), names);
}

TEST(Order, LessFoldedComparesUnsignedBytesAfterFolding) {
    EXPECT_TRUE(scriptpack::lessFolded("ABC", "abd"));
    EXPECT_FALSE(scriptpack::lessFolded("abc", "ABC"));
    // "ABC" and "abc" fold equal, so neither is less and the order treats them as equivalent.
    EXPECT_FALSE(scriptpack::lessFolded("ABC", "abc"));
    // Compared as unsigned, 0xC3 is above 'z' (0x7A); as a signed char it would be negative and
    // sort first.
    EXPECT_TRUE(scriptpack::lessFolded("z", "\xC3\xA9"));  // a byte above 127 is not negative
}

TEST(CheckName, AcceptsLettersDigitsUnderscoreAndDollar) {
    // An empty fault list means accepted; a name may start with a digit.
    for (const char* ok : {"$$dummyScript", "704Sim", "DelGroupDialog", "uf_measure_lowpass_minus3dB", "x"})
        EXPECT_TRUE(scriptpack::checkName(ok).empty()) << ok;
}

TEST(CheckName, RefusesAnyOtherCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "empty script name"},
        {"my-script", "'-' (0x2D)"},
        {"two words", "0x20"},
        {"a.b", "'.' (0x2E)"},
        {"caf\xC3\xA9", "0xC3"},
        {"tab\there", "0x09"},
    };
    // Each bad name yields exactly one fault, even "caf\xC3\xA9" with two bad bytes. The fault
    // gives the byte in hex, and for '-' and '.' also the character in quotes.
    for (const auto& [name, fault] : cases) {
        std::vector<std::string> faults = scriptpack::checkName(name);
        ASSERT_EQ(faults.size(), 1u) << name;
        EXPECT_NE(faults[0].find(fault), std::string::npos) << faults[0];
    }
}

TEST(CheckText, AcceptsWellFormedTexts) {
    // Tabs and lines of spaces pass; a last line of spaces is not an empty line.
    for (std::string ok : {"** Do nothing\n", "a\tb\n", "x\n  \n", "  \n", "~`!@#$%^&*()_+{}|:\"<>?\\\n"})
        EXPECT_TRUE(scriptpack::checkText(ok).empty()) << ok;
}

TEST(CheckText, RefusesEachBrokenInvariant) {
    // Lines count from 1, a bare CR is refused like CR LF, and form feed and 0x7F are refused. The
    // NUL case needs the length constructor, or the text would stop at 'a'.
    const std::pair<std::string, std::string> cases[] = {
        {"", "empty text"},
        {"a\r\n", "carriage return at line 1"},
        {"a\nb\r\nc\n", "carriage return at line 2"},
        {"a\rb\n", "carriage return at line 1"},
        {"a\nb", "no line feed after the last line"},
        {"a\n\n", "ends with an empty line (line 2)"},
        {"\n", "ends with an empty line (line 1)"},
        {std::string("a\0b\n", 4), "byte 0x00 at line 1"},
        {"a\n\x0c\n", "byte 0x0C at line 2"},
        {"\x7f\n", "byte 0x7F at line 1"},
        {"caf\xC3\xA9\n", "byte 0xC3 at line 1"},
    };
    for (const auto& [text, fault] : cases) {
        std::vector<std::string> faults = scriptpack::checkText(text);
        ASSERT_FALSE(faults.empty()) << "accepted: " << text;
        EXPECT_NE(faults[0].find(fault), std::string::npos) << faults[0];
    }
}

TEST(CheckText, ReportsEveryKindOfFaultOnce) {
    std::vector<std::string> faults = scriptpack::checkText("a\r\nb\r\n\x01\x02");
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_NE(faults[0].find("carriage return at line 1"), std::string::npos);
    EXPECT_NE(faults[1].find("byte 0x01 at line 3"), std::string::npos);
    EXPECT_NE(faults[2].find("no line feed"), std::string::npos);
}

// Only lower-case .zqscr files are taken, at any depth; the other files hold CR LF and would fault
// if read. deep_one precedes Edit_Ltra because 'd' < 'e' after folding.
TEST(Pack, CollectsEverySubfolderAndKeepsNamesAndTexts) {
    TempTree t;
    t.write("startup/$$dummyScript.zqscr", "** Do nothing\n");
    t.write("menus/Edit_Ltra.zqscr", "Echo 1\n");
    t.write("a/b/c/deep_one.zqscr", "** deep\nEcho\t\"x\"\n");
    t.write("menus/.gitkeep", "");
    t.write("menus/notes.txt", "not a script\r\n");
    t.write("menus/Edit_Ltra.zqscr~", "editor backup\r\n");
    t.write("menus/.Edit_Ltra.zqscr.swp", "swap\r\n");

    scriptpack::Packed p = scriptpack::pack(t.root());
    ASSERT_TRUE(p.faults.empty()) << p.faults[0].path << ": " << p.faults[0].what;
    ASSERT_EQ(p.entries.size(), 3u);
    EXPECT_EQ(p.entries[0].name, "$$dummyScript");
    EXPECT_EQ(p.entries[1].name, "deep_one");
    EXPECT_EQ(p.entries[1].text, "** deep\nEcho\t\"x\"\n");
    EXPECT_EQ(p.entries[1].relative, "a/b/c/deep_one.zqscr");
    EXPECT_EQ(p.entries[2].name, "Edit_Ltra");
}

namespace {
struct RefusalCase {
    const char* what;
    // Each tree also holds menus/fine.zqscr, so exactly one fault proves the broken file alone is
    // named.
    std::map<std::string, std::string> files;  // beside startup/$$dummyScript.zqscr
    std::string faultyFile;                    // relative to the tree
    std::string fault;
};
}  // namespace

TEST(Pack, RefusesABrokenTreeNamingTheFile) {
    const RefusalCase cases[] = {
        {"carriage return", {{"menus/menu.zqscr", "Echo 1\r\nEcho 2\r\n"}}, "menus/menu.zqscr", "carriage return at line 1"},
        {"no final line feed", {{"menus/menu.zqscr", "Echo 1"}}, "menus/menu.zqscr", "no line feed after the last line"},
        {"trailing empty line", {{"menus/menu.zqscr", "Echo 1\n\n"}}, "menus/menu.zqscr", "ends with an empty line"},
        {"empty text", {{"menus/menu.zqscr", ""}}, "menus/menu.zqscr", "empty text"},
        {"byte outside ASCII", {{"menus/menu.zqscr", "Echo \xE2\x80\x94\n"}}, "menus/menu.zqscr", "byte 0xE2"},
        {"bad name", {{"menus/menu-main.zqscr", "Echo\n"}}, "menus/menu-main.zqscr", "'-'"},
        {"empty name", {{"menus/.zqscr", "Echo\n"}}, "menus/.zqscr", "empty script name"},
        {"names differing only in case",
         {{"components/edit_lw.zqscr", "Echo 1\n"}, {"menus/edit_LW.zqscr", "Echo 2\n"}},
         "menus/edit_LW.zqscr", "clashes with 'edit_lw'"},
        {"the same name in two folders",
         {{"components/value.zqscr", "Echo 1\n"}, {"menus/value.zqscr", "Echo 2\n"}},
         "menus/value.zqscr", "also the name of"},
        {"extension in the wrong case", {{"menus/menu.ZQSCR", "Echo\n"}}, "menus/menu.ZQSCR", "'.zqscr' in lower case"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree t;
        t.write("startup/$$dummyScript.zqscr", "** Do nothing\n");
        t.write("menus/fine.zqscr", "Echo fine\n");
        for (const auto& [path, text] : c.files) t.write(path, text);

        scriptpack::Packed p = scriptpack::pack(t.root());
        ASSERT_EQ(p.faults.size(), 1u) << (p.faults.empty() ? "no fault" : p.faults[1].what);
        EXPECT_EQ(p.faults[0].path, (t.root() / c.faultyFile).string());
        EXPECT_NE(p.faults[0].what.find(c.fault), std::string::npos) << p.faults[0].what;
    }
}

TEST(Pack, ReportsEveryBrokenFile) {
    TempTree t;
    t.write("startup/$$dummyScript.zqscr", "** Do nothing\n");
    // Packing goes on past the first broken file, and faults come in path order, a before b.
    t.write("a/one.zqscr", "x\r\n");
    t.write("b/two.zqscr", "y");
    scriptpack::Packed p = scriptpack::pack(t.root());
    ASSERT_EQ(p.faults.size(), 2u);
    EXPECT_EQ(p.faults[0].path, (t.root() / "a/one.zqscr").string());
    EXPECT_EQ(p.faults[1].path, (t.root() / "b/two.zqscr").string());
}

// Without $$dummyScript.zqscr, the fault names the tree root, not a file.
TEST(Pack, RefusesATreeWithoutTheFirstEntry) {
    TempTree t;
    t.write("menus/menu.zqscr", "Echo\n");
    scriptpack::Packed p = scriptpack::pack(t.root());
    ASSERT_EQ(p.faults.size(), 1u);
    EXPECT_EQ(p.faults[0].path, t.root().string());
    EXPECT_NE(p.faults[0].what.find("no $$dummyScript.zqscr"), std::string::npos) << p.faults[0].what;
}

TEST(Pack, RefusesAMissingFolder) {
    TempTree t;
    // A missing root is one fault naming that path.
    scriptpack::Packed p = scriptpack::pack(t.root() / "nowhere");
    ASSERT_EQ(p.faults.size(), 1u);
    EXPECT_EQ(p.faults[0].path, (t.root() / "nowhere").string());
}
