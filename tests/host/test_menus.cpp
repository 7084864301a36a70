// Menus: the model behind DefMenu, DelMenu, MoveMenu and GetMenuItems, the
// enabling expressions, key codes, merged window menus and choosing items;
// then invariants over every item that the menu scripts of the table define.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "builtin_fixture.h"
#include "core/host.h"
#include "lang/errors.h"
#include "lang/parser.h"
#include "services/menus/menus.h"

using namespace vh;

namespace {

using vhtest::Errors;
using vhtest::NoScripts;

// A workbench with the menu family and the shell's Echo, Scan and Length.
class MenuModelTest : public vhtest::CommandTest {
protected:
    // The model under test; registerMenus binds DefMenu, DelMenu, MoveMenu and GetMenuItems to it,
    // so every command line below changes this one object.
    MenuModel m;

    MenuModelTest() {
        registerMessages(reg, wb);
        registerText(reg, wb);
        registerVectors(reg, wb);
        registerViewCommands(reg, wb);
        registerMenus(reg, wb, m);
        // Choosing an item runs its command through the fixture's own interpreter, so an Echo in a
        // menu command lands in wb.record.echo just as one typed as a line would.
        m.runLine = [this](const std::string& l) { return in.runLine(l); };
    }

    // Fails when the line adds an error message. The message is read only when the count has
    // grown, so back() never meets an empty list. ASSERT_EQ in a helper returns from the helper
    // only, and the test goes on.
    void run(const std::string& line) {
        std::size_t before = errors.messages.size();
        in.runLine(line);
        ASSERT_EQ(errors.messages.size(), before) << line << ": " << errors.messages.back();
    }
    // A result that is not text gives an empty list, so a number never equals an expected list of
    // texts.
    std::vector<std::string> texts(const std::string& expr) {
        Value v = in.evaluateText(expr);
        return v.isString() ? v.strs() : std::vector<std::string>{};
    }
    // Records a failure and gives -1 when the path names nothing, so later comparisons fail
    // instead of reading through a null node.
    int id(const std::string& path) {
        const MenuNode* n = m.find(path);
        EXPECT_NE(n, nullptr) << path;
        return n ? n->id : -1;
    }
    // Every entry of every bar, submenus included; the third field is the full path when listing
    // from the root.
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& e : m.list("", true)) out.push_back(fields(e)[2]);
        return out;
    }
    // Starts with one empty field, so n separators give n+1 fields and empty fields are kept, e.g.
    // "CF9", sep, "12", sep, "&Open" gives {"CF9", "12", "&Open"}.
    static std::vector<std::string> fields(const std::string& entry) {
        std::vector<std::string> f(1);
        for (char c : entry) {
            if (c == kMenuFieldSeparator) f.emplace_back();
            else f.back().push_back(c);
        }
        return f;
    }
};

// Sub is first defined second, so B, defined after the separator and &Open, still lands inside Sub
// ahead of them.
TEST_F(MenuModelTest, ItemsKeepDefinitionOrderAndSubmenusStandWhereFirstDefined) {
    run("DefMenu \"Shell|&File|&New\" \"NewSchem /ne\" \"!LiveMode\"");
    run("DefMenu \"Shell|&File|Sub|A\" \"zoom /ne in\"");
    run("DefMenu \"Shell|&File|-\"");
    run("DefMenu \"Shell|&File|&Open\" \"about /ne\"");
    run("DefMenu \"Shell|&File|SUB|B\" \"zoom /ne out\"");  // the same submenu: captions ignore case
    run("DefMenu \"Shell|&Help|&About\" \"about /ne\"");
    EXPECT_EQ(paths(), (std::vector<std::string>{"Shell|&File|&New", "Shell|&File|Sub|A", "Shell|&File|Sub|B",
                                                 "Shell|&File|-", "Shell|&File|&Open", "Shell|&Help|&About"}));

    // Entries split with Scan's default separators into shortcut, id, path.
    run("DefMenu /shortcut CF9 \"Shell|&File|&Open\"");
    // The entry picked is &Open's, which now carries the CF9 shortcut just set.
    EXPECT_EQ(texts("Scan((GetMenuItems('Shell|&File'))[2])"),
              (std::vector<std::string>{"CF9", std::to_string(id("Shell|&File|&Open")), "&Open"}));
    // A menu lists its own items and separators; 'recurse' adds its submenus' items.
    std::vector<std::string> direct, deep;
    // The lower-case path still finds the menu: paths ignore case.
    for (const auto& e : m.list("shell|&file", false)) direct.push_back(fields(e)[2]);
    for (const auto& e : m.list("Shell|&File", true)) deep.push_back(fields(e)[2]);
    EXPECT_EQ(direct, (std::vector<std::string>{"&New", "-", "&Open"}));
    EXPECT_EQ(deep, (std::vector<std::string>{"&New", "Sub|A", "Sub|B", "-", "&Open"}));
    // Listing an item rather than a menu gives that one entry.
    EXPECT_EQ(m.list("Shell|&File|Sub|B", false).size(), 1u);
    // An unknown path gives an empty list rather than a failure; only GetMenuItems with an empty
    // path fails.
    EXPECT_TRUE(m.list("Shell|&File|Nothing", false).empty());
    EXPECT_NE(failure("Let x = GetMenuItems('')"), "");
}

TEST_F(MenuModelTest, RedefiningKeepsTheIdUnlessForced) {
    run("DefMenu /shortcut CZ \"SchemMain|&Edit|&Undo\" \"undo /ne\" \"!LiveMode\"");
    run("DefMenu \"SchemMain|&Edit|R&edo\" \"redo /ne\"");
    int first = id("SchemMain|&Edit|&Undo");

    // A path alone changes only the switches given.
    run("DefMenu /shortcut F5 /immediate \"SchemMain|&Edit|&undo\"");
    // The line above spelled the caption "&undo" and still changed this item.
    const MenuNode* n = m.find("SchemMain|&Edit|&Undo");
    EXPECT_EQ(n->shortcut, "F5");
    EXPECT_EQ(n->def.command, "undo /ne");
    EXPECT_TRUE(n->def.immediate);
    // A command replaces the whole definition in place, keeping the id.
    run("DefMenu \"SchemMain|&Edit|&Undo\" \"zoom /ne in\"");
    n = m.find("SchemMain|&Edit|&Undo");
    EXPECT_EQ(n->id, first);
    EXPECT_EQ(n->shortcut, "");
    EXPECT_EQ(n->def.enable, "");
    EXPECT_FALSE(n->def.immediate);
    // /force makes a new item in the same place; /keepid keeps the old one's definition.
    run("DefMenu /force /keepid \"SchemMain|&Edit|&Undo\" \"undo /ne\" \"SchemOpen\"");
    EXPECT_NE(id("SchemMain|&Edit|&Undo"), first);
    EXPECT_EQ(paths(), (std::vector<std::string>{"SchemMain|&Edit|&Undo", "SchemMain|&Edit|R&edo"}));
    // The replaced item's definition, kept by /keepid, comes back under its old id with its old
    // command.
    run("DefMenu /id " + std::to_string(first) + " \"SchemMain|&Edit|Old\"");
    EXPECT_EQ(m.find("SchemMain|&Edit|Old")->def.command, "zoom /ne in");
    EXPECT_EQ(id("SchemMain|&Edit|Old"), first);
    // /id on a live item moves it.
    run("DefMenu /id " + std::to_string(first) + " /pos 0 \"SchemMain|&View|Moved\"");
    EXPECT_EQ(m.find("SchemMain|&Edit|Old"), nullptr);
    EXPECT_EQ(id("SchemMain|&View|Moved"), first);
    // A live id cannot be moved onto a path that already holds an item.
    EXPECT_NE(failure("DefMenu /id " + std::to_string(first) + " \"SchemMain|&Edit|R&edo\""), "");
}

TEST_F(MenuModelTest, DeletedItemsComeBackByIdAndKeepItWithKeepid) {
    run("DefMenu /shortcut F6 /immediate /comgroup place \"Schem|M|Item\" \"inst /ne cap\" \"!LiveMode\"");
    run("DefMenu \"Schem|M|-\"");
    run("DefMenu \"Schem|M|Other\" \"zoom /ne in\"");
    int item = id("Schem|M|Item"), other = id("Schem|M|Other");

    // Item, separator and Other sit at positions 0, 1 and 2: /bypos 1 removes the separator and
    // /bypos 3 is past the end.
    EXPECT_NE(failure("DelMenu \"Schem|M\""), "");    // a menu with items needs /force
    EXPECT_NE(failure("DelMenu \"Schem|M|-\""), "");  // a separator is named by position
    EXPECT_NE(failure("DelMenu \"Schem|M|Nothing\""), "");
    EXPECT_NE(failure("DelMenu /bypos 3 \"Schem|M\""), "");
    run("DelMenu /bypos 1 \"Schem|M\"");
    EXPECT_EQ(paths(), (std::vector<std::string>{"Schem|M|Item", "Schem|M|Other"}));

    // /keepid lets the id be revived later with the whole definition.
    run("DelMenu /keepid \"Schem|M|Item\"");
    run("DelMenu \"Schem|M|Other\"");
    run("DefMenu /pos 0 /id " + std::to_string(item) + " \"Schem|M|Back\"");
    const MenuNode* n = m.find("Schem|M|Back");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->id, item);
    EXPECT_EQ(n->def.command, "inst /ne cap");
    EXPECT_EQ(n->def.enable, "!LiveMode");
    EXPECT_TRUE(n->def.immediate);
    EXPECT_EQ(n->def.comgroup, "place");
    // The revived item got every other field of its definition back.
    EXPECT_EQ(n->shortcut, "");  // a shortcut comes back only with /shortcut
    // Deleted without /keepid: the definition comes back under a new id, as often as asked.
    run("DefMenu /id " + std::to_string(other) + " \"Schem|M|Other\"");
    run("DefMenu /id " + std::to_string(other) + " \"Schem|M|Again\"");
    EXPECT_EQ(m.find("Schem|M|Other")->def.command, "zoom /ne in");
    EXPECT_NE(id("Schem|M|Other"), other);
    EXPECT_NE(id("Schem|M|Again"), id("Schem|M|Other"));
    // An id that was never issued cannot be revived.
    EXPECT_NE(failure("DefMenu /id 999 \"Schem|M|Nothing\""), "");
    run("DelMenu \"Schem|M|Again\"");

    // Deleting every bar needs /force; the ids survive through /keepid, as the revival below
    // shows.
    EXPECT_NE(failure("DelMenu all"), "");
    run("DelMenu /force /keepid all");
    EXPECT_TRUE(m.list("", true).empty());
    run("DefMenu /id " + std::to_string(item) + " /shortcut F6 \"Schem|M|Item\"");
    EXPECT_EQ(m.find("Schem|M|Item")->shortcut, "F6");
}

// Positions count from 0. After A and B, Empty goes to 0 and the separator to 2, giving Empty, A,
// -, B; C is appended. MoveMenu C -2 moves it from 4 to 2, then Empty moves one place to after A.
// An empty submenu never appears in paths itself, only through its items.
TEST_F(MenuModelTest, PositionsSubmenusSeparatorsAndMoves) {
    run("DefMenu \"Graph|A\" \"zoom /ne in\"");
    run("DefMenu \"Graph|B\" \"zoom /ne out\"");
    run("DefMenu /submenu /pos 0 \"Graph|Empty\"");  // an empty submenu, first
    run("DefMenu /id -1 /pos 2 \"Graph\"");          // a separator between A and B
    run("DefMenu /pos 1 \"Graph|Empty|Inside\" \"about /ne\"");
    run("DefMenu /pos '' \"Graph|C\" \"about /ne\"");  // an empty position appends
    EXPECT_EQ(paths(), (std::vector<std::string>{"Graph|Empty|Inside", "Graph|A", "Graph|-", "Graph|B", "Graph|C"}));
    run("MoveMenu \"Graph|C\" -2");
    run("MoveMenu \"Graph|Empty\" 1");
    EXPECT_EQ(paths(), (std::vector<std::string>{"Graph|A", "Graph|Empty|Inside", "Graph|C", "Graph|-", "Graph|B"}));
    // B is already last, so moving it one place on fails.
    EXPECT_NE(failure("MoveMenu \"Graph|B\" 1"), "");
    EXPECT_NE(failure("DefMenu /pos x \"Graph|D\" \"about /ne\""), "");
    // A path cannot go under an item, under an unknown bar, or replace a separator with a command.
    EXPECT_NE(failure("DefMenu \"Graph|A|Under\" \"about /ne\""), "");  // A is an item
    EXPECT_NE(failure("DefMenu \"Nobar|A\" \"about /ne\""), "");
    EXPECT_NE(failure("DefMenu \"Graph|-\" \"about /ne\""), "");
}

TEST_F(MenuModelTest, DefinitionsAreChecked) {
    // CTRLZ is no key code, LiveMod no known state, a dangling && is no expression, the group
    // needs a name and the switch must exist.
    EXPECT_NE(failure("DefMenu /shortcut CTRLZ \"Graph|A\" \"about /ne\""), "");
    EXPECT_NE(failure("DefMenu \"Graph|A\" \"about /ne\" \"!LiveMod\""), "");
    EXPECT_NE(failure("DefMenu \"Graph|A\" \"about /ne\" \"LiveMode &&\""), "");
    EXPECT_NE(failure("DefMenu /comgroup \"\" \"Graph|A\" \"about /ne\""), "");
    EXPECT_NE(failure("DefMenu /frobnicate \"Graph|A\" \"about /ne\""), "");
    // /noerr catches a definition that fails.
    run("DefMenu /noerr /quiet /shortcut CTRLZ \"Graph|A\" \"about /ne\"");
    EXPECT_NE(texts("GetLastError()").at(0), "ok");
    EXPECT_TRUE(m.list("", true).empty());
}

// The state lookup lower-cases its name, so states match without regard to case; an unknown name
// throws, and evalEnabling passes that through as the bad cases show.
TEST(MenuEnabling, ExpressionsCombineStates) {
    std::map<std::string, bool> st = {{"livemode", false}, {"schemopen", true}, {"selected", false}, {"simrunning", true}};
    auto state = [&](const std::string& n) {
        auto it = st.find(lower(n));
        if (it == st.end()) throw std::invalid_argument("unknown state " + n);
        return it->second;
    };
    struct Case {
        const char* expr;
        bool expected;
    };
    // An empty expression enables; e.g. "!(SimRunning && SchemOpen)" is !(true && true), so false.
    for (const Case& c : std::vector<Case>{{"", true},
                                           {"SchemOpen", true},
                                           {"!LiveMode", true},
                                           {"!liveMode&&Selected", false},
                                           {"SchemOpen && !LiveMode && !Selected", true},
                                           {"(Selected||SchemOpen) && !LiveMode", true},
                                           {"Selected || LiveMode", false},
                                           {"!(SimRunning && SchemOpen)", false},
                                           {"!!SchemOpen", true},
                                           {"Selected || SchemOpen && LiveMode", false}})
        EXPECT_EQ(evalEnabling(c.expr, state), c.expected) << c.expr;
    // A single & is rejected, as are unbalanced brackets and a trailing operator.
    for (const char* bad : {"Nope", "SchemOpen &&", "(SchemOpen", "SchemOpen)", "SchemOpen & Selected", "Selected || Nope"})
        EXPECT_THROW(evalEnabling(bad, state), std::invalid_argument) << bad;
}

// The cases accept S before C before A ("SCTAB", "CAF7") and reject "CSZ"; function keys run F1 to
// F12, letters are upper-cased, and "" means invalid.
TEST(MenuKeys, KeyCodesTakePrefixesInOrder) {
    struct Case {
        const char* code;
        const char* canonical;
    };
    for (const Case& c : std::vector<Case>{{"CZ", "CZ"},     {"z", "Z"},         {"S", "S"},       {"CA", "CA"},
                                           {"SF6", "SF6"},   {"CAF7", "CAF7"},   {"SCTAB", "SCTAB"}, {"Del", "DEL"},
                                           {"sdel", "SDEL"}, {"F12", "F12"},     {"PGDN", "PGDN"}, {"0", "0"},
                                           {"CZZ", ""},      {"F13", ""},        {"CSZ", ""},      {"SS", "SS"},
                                           {"SSS", ""},      {"", ""},           {"F0", ""},       {"CTRLZ", ""}})
        EXPECT_EQ(normalizeKey(c.code), c.canonical) << c.code;
}

// A window merges its own bar with the current simulator's bar: menus with one caption join, and
// items keep definition order across bars.
TEST_F(MenuModelTest, WindowsMergeTheirBarsInDefinitionOrder) {
    run("DefMenu \"SchemMain|&File|&New\" \"NewSchem /ne\"");
    run("DefMenu \"DravoniMain|Simu&lator|Abort\" \"AbortDRAVONI\"");
    run("DefMenu \"SchemMain|Simu&lator|&Run\" \"zoom /ne in\"");
    run("DefMenu \"VeldraneMain|Simu&lator|C&heck\" \"zoom /ne out\"");
    run("DefMenu \"SchemMain|Simu&lator|-\"");
    run("DefMenu \"VeldraneMain|&Monte-Carlo|X\" \"about /ne\"");
    run("DefMenu \"SchemMain|&Help|About\" \"about /ne\"");
    // Walks the merged view depth-first; only children holding a node (items and separators) are
    // recorded, so a submenu's own caption never appears alone.
    auto shown = [&](WindowKind w) {
        std::vector<std::string> out;
        std::function<void(const MenuView&, const std::string&)> walk = [&](const MenuView& v, const std::string& p) {
            for (const auto& c : v.children) {
                std::string cp = p.empty() ? c.caption : p + "|" + c.caption;
                if (c.node) out.push_back(cp);
                walk(c, cp);
            }
        };
        walk(m.view(w, false), "");
        return out;
    };
    EXPECT_EQ(shown(WindowKind::Schematic),
              (std::vector<std::string>{"&File|&New", "Simu&lator|&Run", "Simu&lator|C&heck", "Simu&lator|-",
                                        "&Monte-Carlo|X", "&Help|About"}));
    // In this mode the Dravoni bar's Abort joins and the Veldrane items, Check and Monte-Carlo,
    // drop out.
    m.setSimulatorMode("dravoni");
    EXPECT_EQ(shown(WindowKind::Schematic), (std::vector<std::string>{"&File|&New", "Simu&lator|Abort", "Simu&lator|&Run",
                                                                      "Simu&lator|-", "&Help|About"}));
}

TEST_F(MenuModelTest, ChoosingRunsTheCommandWhenEnabled) {
    run("DefMenu \"Shell|&File|Say\" \"Echo {word}\" \"!LiveMode\"");
    // The global is set after DefMenu, so braces are expanded when the item is chosen.
    in.setGlobal("word", Value::text("now"));  // braces take their value when chosen
    m.choose("Shell|&File|Say");
    // The access-key marker may be left out and captions ignore case.
    m.choose("Shell|File|say");  // access-key markers may be left out
    EXPECT_EQ(wb.record.echo, (std::vector<std::string>{"now", "now"}));
    // A disabled item, a submenu and an unknown path all throw, and none of them echoes.
    m.setState("LiveMode", true);
    EXPECT_THROW(m.choose("Shell|&File|Say"), HostFault);
    EXPECT_THROW(m.choose("Shell|&File"), HostFault);
    EXPECT_THROW(m.choose("Shell|&File|Nothing"), HostFault);
    EXPECT_EQ(wb.record.echo.size(), 2u);

    run("DefMenu /shortcut HOME \"SchemMain|&View|Fit\" \"Echo schematic\"");
    run("DefMenu /shortcut home \"GraphMain|Vie&w|Full\" \"Echo graph\"");
    run("DefMenu /shortcut F7 \"Veldrane|Width\" \"Echo veldrane popup\"");
    // Keys ignore case; the Graph window reads GraphMain, and the Veldrane popup's F7 is reached
    // from the Schematic window while the Veldrane simulator is chosen.
    m.press(WindowKind::Graph, "Home");
    m.press(WindowKind::Schematic, "HOME");
    m.press(WindowKind::Schematic, "f7");
    EXPECT_THROW(m.press(WindowKind::Symbol, "HOME"), HostFault);
    // Without the Veldrane mode its popup is out of reach both by key and by choosing.
    m.setSimulatorMode("DRAVONI");
    EXPECT_THROW(m.press(WindowKind::Schematic, "F7"), HostFault);
    EXPECT_THROW(m.choose("Veldrane|Width"), HostFault);
    EXPECT_EQ(wb.record.echo, (std::vector<std::string>{"now", "now", "graph", "schematic", "veldrane popup"}));
}

TEST_F(MenuModelTest, GroupsRecordTheLastCommandAndSimulationsQueueChoices) {
    run("DefMenu /comgroup place \"SchemMain|&Place|Cap\" \"Echo cap\"");
    run("DefMenu /norepeat \"SchemMain|&Place|Repeat\" \"Echo again\"");
    run("DefMenu \"SchemMain|&View|Zoom\" \"Echo zoom\"");
    run("DefMenu /immediate \"SchemMain|Sim|&Pause\" \"Echo pause\"");
    // Repeat carries /norepeat, so choosing it leaves the last command, overall and for place, at
    // "Echo cap".
    m.choose("SchemMain|&Place|Cap");
    m.choose("SchemMain|&Place|Repeat");
    EXPECT_EQ(texts("[GetLastCommand('place'), GetLastCommand()]"), (std::vector<std::string>{"Echo cap", "Echo cap"}));
    // Zoom has no group: it updates only the overall last command; group names ignore case.
    m.choose("SchemMain|&View|Zoom");
    EXPECT_EQ(texts("[GetLastCommand('PLACE'), GetLastCommand()]"), (std::vector<std::string>{"Echo cap", "Echo zoom"}));

    // While a simulation runs, only /immediate items run at once; the others wait for its end.
    wb.record.echo.clear();
    m.setState("SimRunning", true);
    m.choose("SchemMain|&View|Zoom");
    m.choose("SchemMain|Sim|&Pause");
    // While the simulation runs, the queued Zoom stays queued; only the /immediate Pause has
    // echoed.
    m.runPending();
    EXPECT_EQ(wb.record.echo, (std::vector<std::string>{"pause"}));
    m.setState("SimRunning", false);
    // Once SimRunning is false the queued choice runs and the queue empties.
    m.runPending();
    EXPECT_EQ(wb.record.echo, (std::vector<std::string>{"pause", "zoom"}));
    EXPECT_TRUE(m.pending().empty());
}

// ---------------------------------------------------------------- the table's menus

struct Variant {
    // Written into the host's system info and platform features before the menu scripts run.
    std::string osType = "WINNT";
    bool help = true;
    bool projects = false;
};

// A host on the built library with every menu built as the workbench builds it.
std::unique_ptr<Host> buildMenus(const Variant& v) {
    // Settings go in before "menu" and "704Sim" run, so those scripts see them; any error recorded
    // while building fails the test.
    auto h = std::make_unique<Host>(SCRIPTDLL_PATH);
    h->menus.systemInfo[4] = v.osType;
    h->menus.platformFeatures[3] = v.help ? "true" : "false";
    if (v.projects) h->wb.setOption("EnableProjects", "TRUE", false);
    h->runLine("menu");
    h->runLine("704Sim");
    EXPECT_TRUE(h->wb.record.errors.empty()) << h->wb.record.errors.dump();
    return h;
}

// Counts items by the text before the first '|'; a path with no '|' counts under the whole path.
std::map<std::string, int> countByBar(const Host& h) {
    std::map<std::string, int> n;
    for (const auto& item : h.menus.record()) {
        std::string path = item["path"];
        ++n[path.substr(0, path.find('|'))];
    }
    return n;
}

TEST(TableMenus, EachBarHoldsTheItemsOfItsTables) {
    struct Case {
        Variant v;
        int shell;
        int graphMain;
    };
    // From these counts, projects add 3 Shell items (120 against 117), help adds 7 (117 against
    // 110), and UNIX removes 1 from Shell and 3 from GraphMain.
    for (const Case& c : std::vector<Case>{{{"WINNT", true, true}, 120, 125},
                                           {{"WINNT", true, false}, 117, 125},
                                           {{"UNIX", true, false}, 116, 122},
                                           {{"WINNT", false, false}, 110, 125},
                                           {{"UNIX", false, false}, 109, 122}}) {
        auto h = buildMenus(c.v);
        auto n = countByBar(*h);
        SCOPED_TRACE(c.v.osType + (c.v.help ? " help" : " no help") + (c.v.projects ? " projects" : ""));
        EXPECT_EQ(n["Shell"], c.shell);
        EXPECT_EQ(n["GraphMain"], c.graphMain);
        EXPECT_EQ(n["SchemMain"], 223 + 23);
        EXPECT_EQ(n["VeldraneMain"], 97);
        EXPECT_EQ(n["DravoniMain"], 33);
        EXPECT_EQ(n["Schem"], 19);
        EXPECT_EQ(n["Veldrane"], 1);
        EXPECT_EQ(n["SymbolMain"], 38);
        EXPECT_EQ(n["Symbol"], 6);
        EXPECT_EQ(n["Graph"], 61);
    }
}

// Lower-cased, blank lines skipped; a missing file gives an empty set, which the assertion below
// catches.
std::set<std::string> tableList() {
    std::set<std::string> names;
    std::ifstream in(std::string(VELDRANE_SOURCE_DIR) + "/tests/data/table-names.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.insert(lower(line));
    return names;
}

// Each statement's first word, up to a space or '/', must be a language keyword, a registered host
// command or a listed table entry, e.g. "NewSchem /ne" gives "NewSchem".
TEST(TableMenus, EveryCommandNamesATableEntryOrAHostCommand) {
    const std::set<std::string> listed = tableList();
    ASSERT_FALSE(listed.empty());
    const std::set<std::string> language = {"let", "if", "endif", "execute"};
    for (const Variant& v : {Variant{"WINNT", true, true}, Variant{"UNIX", false, false}}) {
        auto h = buildMenus(v);
        for (const auto& item : h->menus.record()) {
            std::string command = item["command"];
            for (const auto& piece : splitStatements(command)) {
                std::string st(piece);
                std::size_t b = st.find_first_not_of(' ');
                // A blank statement has no first word and is skipped.
                if (b == std::string::npos) continue;
                std::size_t e = st.find_first_of(" /", b);
                std::string first = st.substr(b, e == std::string::npos ? std::string::npos : e - b);
                EXPECT_TRUE(language.count(lower(first)) || h->registry.command(first) || listed.count(lower(first)))
                    << item["path"] << ": '" << first << "' is neither a table entry nor a host command";
            }
        }
    }
}

// In each simulator mode and window, a key may be bound by several items only when they run the
// same command; every shortcut must normalize, and every window must bind at least one key.
TEST(TableMenus, NoKeyRunsTwoCommandsInOneWindow) {
    auto h = buildMenus(Variant{});
    for (const char* mode : {"Veldrane", "DRAVONI"}) {
        h->menus.setSimulatorMode(mode);
        for (WindowKind w : {WindowKind::Schematic, WindowKind::Symbol, WindowKind::Shell, WindowKind::Graph}) {
            std::map<std::string, const MenuNode*> bound;
            for (const MenuNode* n : h->menus.windowItems(w)) {
                if (n->shortcut.empty()) continue;
                std::string key = normalizeKey(n->shortcut);
                EXPECT_FALSE(key.empty()) << h->menus.pathOf(*n);
                // emplace leaves the first binding in place and reports a repeat, which is then
                // compared with it.
                auto [it, fresh] = bound.emplace(key, n);
                if (!fresh) {
                    EXPECT_EQ(it->second->def.command, n->def.command)
                        << mode << " " << windowName(w) << " key " << key << ": " << h->menus.pathOf(*it->second) << " and "
                        << h->menus.pathOf(*n);
                }
            }
            EXPECT_FALSE(bound.empty()) << windowName(w);
        }
    }
}

TEST(TableMenus, PlaceGroupItemsRunPlacementCommands) {
    const std::set<std::string> placing = {"inst",         "place_v_probe",         "place_i_probe", "place_inline_iprobe",
                                           "place_watch",  "place_standard_device", "place_bias",    "place_bias_i"};
    auto h = buildMenus(Variant{});
    int grouped = 0;
    for (const auto& item : h->menus.record()) {
        bool place = false;
        // Switches are recorded as text, so only the exact "/comgroup place" counts.
        for (const auto& s : item["switches"]) place = place || s == "/comgroup place";
        if (!place) continue;
        ++grouped;
        std::string command = item["command"];
        EXPECT_EQ(splitStatements(command).size(), 1u) << item["path"];
        // With no space the whole command is the word checked.
        EXPECT_TRUE(placing.count(command.substr(0, command.find(' ')))) << item["path"] << ": " << command;
    }
    // Guards against the loop passing because no item carried the group at all.
    EXPECT_GT(grouped, 0);
}

}  // namespace
