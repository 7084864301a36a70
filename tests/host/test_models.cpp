// Model libraries: reading SPICE model text, matching names against patterns,
// reading association lines, and the fields of a catalog line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/models/libraries.h"

namespace vhtest {
namespace {

using namespace std::string_literals;

using Strings = std::vector<std::string>;

// A model as the tables below write it: "NAME TYPE@LINE" for a .model,
// "NAME/PINS@LINE" for a subcircuit.
std::string describe(const vh::SpiceModel& m) {
    return m.name + (m.subckt ? "/" + std::to_string(m.pins) : " " + m.type) + "@" + std::to_string(m.line);
}

TEST(SpiceLibrary, ReadsTheTopLevelModelsOfGoodFiles) {
    // what labels the case in failure messages. models holds the describe() forms. dravoni is the
    // flag the library should carry.
    struct Case { const char* what; std::string text; Strings models; bool dravoni; };
    const Case cases[] = {
        {"model with parentheses", ".model D1N4148 D(IS=2.52n RS=.568)\n", {"D1N4148 D@1"}, false},
        {"model without, keyword in capitals", "* lib\n.MODEL BYV26 srdio IS=1e-9 RS=0.1\n", {"BYV26 srdio@2"}, false},
        {"type before a blank and '('", ".model Q2 NPN (BF=100)\n.model Q3\tpnp_x(BF=9)\n", {"Q2 NPN@1", "Q3 pnp_x@2"}, false},
        {"subckt pins end at params:", ".subckt OPA 1 2 3 4 5 params: GAIN=1\nE1 5 0 1 2 {GAIN}\n.ends OPA\n",
         {"OPA/5@1"}, false},
        {"subckt pins end at a word with '='", ".SUBCKT Rdiv a b R=1k\nR1 a b {R}\n.ENDS\n", {"Rdiv/2@1"}, false},
        {"param: and vars: end the pins too", ".subckt P1 1 2 param: x=1\n.ends\n.subckt P2 1 VARS: y=2\n.ends\n",
         {"P1/2@1", "P2/1@3"}, false},
        {"continuation lines, comments and blanks between",
         ".subckt BIG 1 2\n+ 3 4\n* between\n\n+ 5 PARAMS: X=1\nR1 1 2 1k\n.ends\n.model Q1\n+ NPN(IS=1\n  + BF=100)\n",
         {"BIG/5@1", "Q1 NPN@8"}, false},
        {"'*' and ';' comments", "* .model NOTME D\n.model A D ; .model NOTME2 D\n  ; .subckt X 1\n   *.ends\n",
         {"A D@2"}, false},
        {"definitions inside a subcircuit are its own",
         ".subckt OUTER 1 2\n.subckt INNER 1 2\n.ends INNER\n.model LOCAL D\nX1 1 2 INNER\n.ends OUTER\n.model AFTER NPN\n",
         {"OUTER/2@1", "AFTER NPN@7"}, false},
        {"a name defined twice: the first counts", ".model dup D(IS=1)\n.model DUP NPN\n.subckt Dup 1 2\n.ends\n",
         {"dup D@1"}, false},
        {"other statements are accepted as they are", ".param X=1\n.lib typ\n.include x.inc\nR1 1 2 1k\n.endl\n.func f(a) {a}\n",
         {}, false},
        {"empty", "", {}, false},
        {"Dravoni first line", "*#DRAVONI\n.subckt IRF530 D G S\n.ends\n", {"IRF530/3@2"}, true},
        {"Dravoni first line with blanks, any case", " * # dravoni \n.model A D\n", {"A D@2"}, true},
        {"Dravoni marker not on the first line", "* lib\n*#DRAVONI\n.model A D\n", {"A D@3"}, false},
        {"CRLF line ends", "*#DRAVONI\r\n.subckt S 1 2\r\n+ 3\r\n\r\n.ends S\r\n", {"S/3@2"}, true},
    };
    for (const auto& c : cases) {
        std::optional<vh::SpiceError> err;
        vh::SpiceLibrary lib = vh::readSpiceLibrary(c.text, err);
        // gtest evaluates the streamed message only when the expectation fails, so err is
        // dereferenced only when it holds a value.
        EXPECT_FALSE(err) << c.what << ": line " << err->line << ": " << err->message;
        Strings got;
        // The whole vector is compared, so a model found out of order, missing or extra fails the
        // case.
        for (const auto& m : lib.models) got.push_back(describe(m));
        EXPECT_EQ(got, c.models) << c.what;
        EXPECT_EQ(lib.dravoni, c.dravoni) << c.what;
    }
}

TEST(SpiceLibrary, GivesTheFirstFaultWithItsLineAndNoModels) {
    struct Case { std::string text; int line; const char* message; };
    const Case cases[] = {
        {".model A D\n.ends\n", 2, "'.ends' without '.subckt'"},
        {".subckt A 1 2\n.ends\n.ends A\n", 3, "'.ends' without '.subckt'"},
        {".model A D\n.subckt AMP 1 2\nR1 1 2 1k\n", 2, "'.subckt AMP' is not closed"},
        {".subckt A 1\n.subckt B 2\n.ends\n", 1, "'.subckt A' is not closed"},
        {".subckt A 1\n.subckt B 2\n", 2, "'.subckt B' is not closed"},
        {".subckt A 1 2\n.ends B\n", 2, "'.ends B' closes '.subckt A'"},
        {".subckt A 1\n.subckt B 1\n.ends A\n.ends B\n", 3, "'.ends A' closes '.subckt B'"},
        {"+ 1 2\n", 1, "'+' continues nothing"},
        {"* only a comment\n\n  ; and another\n + x\n", 4, "'+' continues nothing"},
        {".model A D(IS=1\n", 1, "unbalanced parentheses"},
        {"R1 1 2 1k\n.model A\n+ D(IS=1\n+ RS=2))\n", 2, "unbalanced parentheses"},
        {".model A D)(IS=1\n", 1, "unbalanced parentheses"},
        {".model A[1] D\n", 1, "model name 'A[1]' holds ',', '[' or ']'"},
        {".model ok D\n.subckt B,2 1 2\n.ends\n", 2, "model name 'B,2' holds ',', '[' or ']'"},
        {".model A\n", 1, "'.model' needs a name and a type"},
        {".MODEL\n", 1, "'.model' needs a name and a type"},
        {".model A (IS=1)\n", 1, "'.model' needs a name and a type"},
        {".subckt A\n.ends\n", 1, "'.subckt' needs a name and at least one pin"},
        {".subckt A params: X=1\n.ends\n", 1, "'.subckt' needs a name and at least one pin"},
        {".subckt\n", 1, "'.subckt' needs a name and at least one pin"},
        {".model A D\n.model B D\n.model C\0 D\n"s, 3, "not a text file"},  // the line of the first NUL
        {std::string("\0", 1), 1, "not a text file"},
    };
    for (const auto& c : cases) {
        std::optional<vh::SpiceError> err;
        vh::SpiceLibrary lib = vh::readSpiceLibrary(c.text, err);
        // ASSERT_TRUE stops the test at the first case that reads without a fault, so the
        // dereferences below never meet an empty optional.
        ASSERT_TRUE(err) << c.text;
        EXPECT_EQ(err->line, c.line) << c.text;
        EXPECT_EQ(err->message, c.message) << c.text;
        // Models read before the fault are not returned either.
        EXPECT_TRUE(lib.models.empty()) << c.text;
    }
}

// Comment lines and blank lines are dropped. A '+' line is joined to the statement before it, and
// its ';' comment and trailing blanks go. The blank that followed '+' is kept, so "X1 1 2" and "
// SUB" joined by a blank give two blanks. line is where the statement starts and lastLine is where
// its last continuation sits. The '\r' of a CRLF end is removed.
TEST(SpiceLibrary, StatementsJoinContinuationsAndKeepTheirLines) {
    std::optional<vh::SpiceError> err;
    auto st = vh::spiceStatements("* head\nX1 1 2\n; note\n+ SUB ; tail\n\nR1 1 0 1k\r\n", err);
    ASSERT_FALSE(err);
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0].line, 2);
    EXPECT_EQ(st[0].lastLine, 4);
    EXPECT_EQ(st[0].text, "X1 1 2  SUB");
    EXPECT_EQ(st[1].line, 6);
    EXPECT_EQ(st[1].text, "R1 1 0 1k");
}

// The pattern must cover the whole text: "*.lib" fails on "x.lib.bak". '*' may match nothing, as
// "*" against "" shows, while '?' needs exactly one character. '|' and '[' are plain characters,
// so "DRAVONI" does not match "Veldrane|DRAVONI".
TEST(Wildcards, StarAnyRunQuestionOneCharacterOthersWithoutRegardToCase) {
    struct Case { const char* pattern; const char* text; bool match; };
    const Case cases[] = {
        {"", "", true},          {"", "a", false},         {"*", "", true},
        {"**", "x", true},       {"?", "", false},         {"?", "a", true},
        {"d", "D", true},        {"DRAVONI", "dravoni", true}, {"DRAVONI", "Veldrane|DRAVONI", false},
        {"*.lib", "x.LIB", true}, {"*.lib", "x.lib.bak", false}, {"a*", "ABC", true},
        {"?mos", "nmos", true},  {"?mos", "mos", false},   {"?mos", "nmos_sub", false},
        {"?mos_sub", "pmos_sub", true},
        {"*a*b", "xaybzb", true}, {"a*b*c", "abcbc", true}, {"a*b*c", "acb", false},
        {"*x*", "abc", false},   {"a?c*", "abcdef", true},
        {"[x]*", "[X]y", true},  {"[x]", "x", false},      // '[' is an ordinary character
    };
    // The pattern and the text are printed with a failure so the failing case can be told apart.
    for (const auto& c : cases) EXPECT_EQ(vh::wildcardMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

// Fields are separated by ';'. The first field may carry ",PINS" after the name. The mapping is
// the sixth field; the fifth, a path, and anything past the sixth do not appear in the described
// form. Comment lines, indented ones included, and blank lines are neither read nor reported.
// Lines with fewer than four fields, or with an empty name, are skipped. A CRLF end does not leak
// '\r' into the last field.
TEST(Associations, ReadNamePinsSymbolLetterCategoryAndMapping) {
    std::string text =
        "* comment\n"
        "   \n"
        "IRF530,3;nmos_sub;X;NMOS;;3,1,2;\n"
        "D1N4148;dio;D;Diode\n"
        "short;a;b\n"
        ";sym;X;cat\n"
        "Q1;npn;Q;NPN;C:\\x.lib;2,1,3;prefix;Veldrane\n"
        "BAD,x;s;X;c\n"
        "  * indented comment\n"
        "L1;;;\n"
        "W1;w;W;W;;m\r\n";
    std::vector<int> skipped;
    auto list = vh::readAssociations(text, skipped);
    EXPECT_EQ(skipped, (std::vector<int>{5, 6}));
    Strings got;
    for (const auto& a : list)
        got.push_back(a.name + "," + std::to_string(a.pins) + "|" + a.symbol + "|" + a.letter + "|" + a.category + "|" + a.mapping);
    EXPECT_EQ(got, (Strings{
                       "IRF530,3|nmos_sub|X|NMOS|3,1,2",
                       "D1N4148,-1|dio|D|Diode|",
                       "Q1,-1|npn|Q|NPN|2,1,3",
                       "BAD,-2|s|X|c|",  // pins that are no count: never a subcircuit's
                       "L1,-1||||",
                       "W1,-1|w|W|W|m",
                   }));
}

// ok is true only when readSpiceLibrary reported no fault. full is the path catalogFields puts in
// the fifth field.
vh::LibraryFile libraryOf(const std::string& full, const std::string& text) {
    vh::LibraryFile f;
    f.full = full;
    std::optional<vh::SpiceError> err;
    f.lib = vh::readSpiceLibrary(text, err);
    f.ok = !err;
    return f;
}

// The skipped line numbers are thrown away because the catalog tests need only the associations
// read.
std::vector<vh::Association> associations(const std::string& text) {
    std::vector<int> skipped;
    return vh::readAssociations(text, skipped);
}

// With no associations, the model's type, read without regard to case, picks the defaults. d and
// SRDIO both give dio, D and Diode. Kinds without a built-in symbol give '*' as the symbol and
// their type in capitals as the category. A subcircuit gives X and Subcircuits.
TEST(CatalogFields, DefaultsByKindOfModelWhenNoAssociationApplies) {
    vh::LibraryFile f = libraryOf("C:\\Sandbox\\m\\all.lib",
                                  ".model A d\n.model B SRDIO\n.model C npn\n.model E PNP\n.model F nmos\n.model G PMOS\n"
                                  ".model H njf\n.model I PJF\n.model K sw\n.model L VSWITCH\n.model N csw\n"
                                  ".model O iswitch\n.model P res\n.model R2 C\n.model S ind\n.model T core\n"
                                  ".model U zener(BV=5)\n.subckt V 1 2\n.ends\n");
    ASSERT_TRUE(f.ok);
    Strings got;
    for (const auto& m : f.lib.models) {
        // Empty user and global lists leave only the defaults by kind to apply.
        auto fields = vh::catalogFields(m, f, {}, {});
        EXPECT_EQ(fields.size(), 8u);
        // Only the first four of the eight fields are checked: name, symbol, letter and category.
        got.push_back(fields[0] + ";" + fields[1] + ";" + fields[2] + ";" + fields[3]);
    }
    EXPECT_EQ(got, (Strings{"A;dio;D;Diode", "B;dio;D;Diode", "C;npn;Q;NPN", "E;pnp;Q;PNP", "F;nmos;M;NMOS",
                            "G;pmos;M;PMOS", "H;njf;J;JFET", "I;pjf;J;JFET", "K;*;S;SW", "L;*;S;VSWITCH", "N;*;W;CSW",
                            "O;*;W;ISWITCH", "P;*;R;RES", "R2;*;C;C", "S;*;L;IND", "T;*;K;CORE", "U;*;Z;ZENER",
                            "V;*;X;Subcircuits"}));
}

// The expected lines show the order: user lines before global ones, and among global lines the
// later one. A line with ",PINS" applies only to a model with that many pins. The fifth field is
// the library's full path, and the last field is DRAVONI for a file with the marker and Veldrane
// otherwise. IRF530 in a.lib has three pins, so "IRF530,3" fits and beats the global line. D1 is
// named only globally.
TEST(CatalogFields, UserOverGlobalLastLineWinsPinsMustFit) {
    vh::LibraryFile native = libraryOf("C:\\Sandbox\\m\\a.lib", ".subckt IRF530 1 2 3\n.ends\n.model D1 D\n.model Q9 NPN\n");
    vh::LibraryFile dravoni = libraryOf("C:\\Sandbox\\m\\b.lib", "*#DRAVONI\n.subckt IRF530 D G S X\n.ends\n");
    auto global = associations("IRF530;g_sym;X;GLOBAL\nD1;g_dio;D;Diode;;2,1\nQ9;old;Q;Old\nQ9;;;;;m\n");
    auto user = associations("IRF530,3;nmos_sub;X;NMOS;;3,1,2;\nIRF530,4;four;;;\n");
    // Joins all the fields with ';' so a whole catalog line is compared at once.
    auto line = [&](const vh::LibraryFile& f, std::size_t i) {
        auto v = vh::catalogFields(f.lib.models[i], f, user, global);
        std::string s;
        for (std::size_t k = 0; k < v.size(); ++k) s += (k ? ";" : "") + v[k];
        return s;
    };
    EXPECT_EQ(line(native, 0), "IRF530;nmos_sub;X;NMOS;C:\\Sandbox\\m\\a.lib;3,1,2;;Veldrane");
    EXPECT_EQ(line(native, 1), "D1;g_dio;D;Diode;C:\\Sandbox\\m\\a.lib;2,1;;Veldrane");
    // The later global line applies whole: its empty symbol is '*', its empty
    // letter and category fall back to the defaults.
    EXPECT_EQ(line(native, 2), "Q9;*;Q;NPN;C:\\Sandbox\\m\\a.lib;m;;Veldrane");
    // Four pins: only the user line for four pins fits, with default letter and category.
    EXPECT_EQ(line(dravoni, 0), "IRF530;four;X;Subcircuits;C:\\Sandbox\\m\\b.lib;;;DRAVONI");
}

}  // namespace
}  // namespace vhtest
