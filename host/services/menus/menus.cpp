// The menu model: bars, items, ids, enabling states and key codes.  What the
// windows show and choosing are in menu_windows.cpp, the built-ins and the
// scenario sections in menus_family.cpp.
#include "menus.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "../../lang/errors.h"

namespace vh {

// It joins the fields of a listing entry. splitPath forbids it in path parts, so a path never adds
// a field.
const char kMenuFieldSeparator = '\t';

using json = nlohmann::json;

// Splits on '|' with no escape. "", "A||B" and a trailing '|' each yield an empty part and throw.
// The result always has at least one part.
std::vector<std::string> splitPath(const std::string& path, const char* cmd) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);
    for (const auto& p : parts) {
        if (p.empty()) throw ScriptError(std::string(cmd) + ": '" + path + "' has an empty part");
        if (p.find(kMenuFieldSeparator) != std::string::npos)
            throw ScriptError(std::string(cmd) + ": a menu path holds no tab character");
    }
    return parts;
}

// A caption without its access-key marker: "&&" is one &, "&x" is x.
std::string stripMarker(const std::string& s) {
    // Example: "Save &As" gives "Save As" and "R&&D" gives "R&D". A lone '&' at the end is
    // dropped.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            out.push_back(s[i]);
        } else if (s[i] != '&') {
            out.push_back(s[i]);
        }
    }
    return out;
}

namespace {

// A position: "" appends (-1); otherwise a whole number from 0.
int positionArg(const std::string& text, const char* cmd, const char* sw) {
    // Positions are capped at 1,000,000 so the int cast cannot overflow. insert() appends for any
    // position past the end anyway.
    if (text.empty()) return -1;
    long long p = 0;
    if (!parseWhole(text, p) || p < 0)
        throw ScriptError(std::string(cmd) + ": /" + sw + " '" + text + "' is not a position (0, 1, 2...)");
    return static_cast<int>(std::min<long long>(p, 1'000'000));
}

}  // namespace

// The smallest id in the subtree, the node's own id included. merge uses it to order entries by
// when their content was defined.
int leafKey(const MenuNode& n) {
    int k = n.id;
    for (const auto& c : n.children) k = std::min(k, leafKey(*c));
    return k;
}

// Depth-first. Items and separators are listed; menus are only descended into. An empty prefix
// makes paths relative to `n`.
void leaves(const MenuNode& n, const std::string& prefix, std::vector<std::pair<const MenuNode*, std::string>>& out) {
    for (const auto& c : n.children) {
        std::string p = prefix.empty() ? c->caption : prefix + "|" + c->caption;
        if (c->isMenu) leaves(*c, p, out);
        else out.emplace_back(c.get(), p);
    }
}

namespace {

// Builds "shortcut<TAB>id<TAB>path".
std::string entry(const MenuNode& n, const std::string& path) {
    return n.shortcut + kMenuFieldSeparator + std::to_string(n.id) + kMenuFieldSeparator + path;
}

// Expects upper case, as normalizeKey supplies. It accepts one letter or digit, a named key, or F1
// to F12. "F0", "F01" and "F13" are rejected. Every character after 'F' is checked as a digit
// before stoll runs.
bool isKeyName(const std::string& k) {
    if (k.size() == 1) return std::isalnum(static_cast<unsigned char>(k[0])) != 0;
    static const char* names[] = {"DEL", "HOME", "LEFT", "RIGHT", "UP", "DOWN", "PGUP", "PGDN", "TAB"};
    for (const char* n : names)
        if (k == n) return true;
    if (k.size() >= 2 && k[0] == 'F') {
        long long f = 0;
        for (std::size_t i = 1; i < k.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(k[i]))) return false;
        if (k[1] == '0') return false;
        f = std::stoll(k.substr(1));
        return f >= 1 && f <= 12;
    }
    return false;
}

// Accepts optional modifiers S, C and A, each at most once and in that order, before a key name.
// The whole rest is tried as a key first. So "CS" is C with key S, "SCF5" is S, C and F5, and
// "CSF5" fails, since S cannot follow C. The collected mods are not used by normalizeKey.
bool splitKey(const std::string& s, std::size_t pos, int nextPrefix, std::string& mods) {
    if (pos < s.size() && isKeyName(s.substr(pos))) return true;
    static const char prefixes[] = {'S', 'C', 'A'};
    for (int k = nextPrefix; k < 3; ++k) {
        if (pos < s.size() && s[pos] == prefixes[k]) {
            std::string m = mods + prefixes[k];
            if (splitKey(s, pos + 1, k + 1, m)) {
                mods = m;
                return true;
            }
        }
    }
    return false;
}

// Enabling expressions: or := and ('||' and)*; and := unary ('&&' unary)*;
// unary := '!' unary | '(' or ')' | NAME.
class EnableParser {
public:
    // Holds references, so the text and the state callback must outlive run(); evalEnabling keeps
    // both for the whole call.
    EnableParser(const std::string& t, const std::function<bool(const std::string&)>& st) : text_(t), state_(st) {}

    // Anything left after a full expression is an error, e.g. "A B".
    bool run() {
        bool v = parseOr();
        skip();
        if (pos_ < text_.size()) fail("unexpected '" + text_.substr(pos_) + "'");
        return v;
    }

private:
    void skip() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    // Skips blanks, then matches the literal token at the current position.
    bool take(const char* tok) {
        skip();
        std::size_t n = std::char_traits<char>::length(tok);
        if (text_.compare(pos_, n, tok) == 0) {
            pos_ += n;
            return true;
        }
        return false;
    }
    [[noreturn]] void fail(const std::string& m) { throw std::invalid_argument("enabling expression '" + text_ + "': " + m); }
    bool parseOr() {
        bool v = parseAnd();
        while (take("||")) v = parseAnd() || v;
        return v;
    }
    bool parseAnd() {
        bool v = parseUnary();
        while (take("&&")) v = parseUnary() && v;
        return v;
    }
    // A state name is a run of letters, digits and '_'. The callback decides its value; in
    // MenuModel an unknown name throws invalid_argument.
    bool parseUnary() {
        if (take("!")) return !parseUnary();
        if (take("(")) {
            bool v = parseOr();
            if (!take(")")) fail("a '(' is not closed");
            return v;
        }
        skip();
        std::size_t start = pos_;
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) ++pos_;
        if (pos_ == start) fail(pos_ < text_.size() ? "unexpected '" + text_.substr(pos_) + "'" : "a state name is missing at the end");
        return state_(text_.substr(start, pos_ - start));
    }

    const std::string& text_;
    const std::function<bool(const std::string&)>& state_;
    std::size_t pos_ = 0;
};

}  // namespace

// An empty or all-blank expression means always enabled.
bool evalEnabling(const std::string& expr, const std::function<bool(const std::string&)>& state) {
    if (expr.find_first_not_of(" \t") == std::string::npos) return true;
    return EnableParser(expr, state).run();
}

// The code is upper-cased and then checked. The whole upper-cased code is returned, so "cf5" and
// "CF5" compare equal. Codes with modifiers in another order are rejected, not reordered.
std::string normalizeKey(const std::string& code) {
    std::string s;
    for (char c : code) s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    std::string mods;
    if (s.empty() || !splitKey(s, 0, 0, mods)) return "";
    return s;  // the prefixes stand in their fixed order already
}

// Matches the name without regard to case.
WindowKind windowKind(const std::string& name) {
    std::string n = lower(name);
    if (n == "schematic") return WindowKind::Schematic;
    if (n == "symbol") return WindowKind::Symbol;
    if (n == "shell") return WindowKind::Shell;
    if (n == "graph") return WindowKind::Graph;
    throw std::invalid_argument("unknown window kind '" + name + "' (schematic, symbol, shell or graph)");
}

const char* windowName(WindowKind w) {
    switch (w) {
        case WindowKind::Schematic: return "schematic";
        case WindowKind::Symbol: return "symbol";
        case WindowKind::Shell: return "shell";
        case WindowKind::Graph: return "graph";
    }
    return "";
}

// ---------------------------------------------------------------- the model

const std::vector<std::string>& MenuModel::barNames() {
    // This order fixes the order of bars_, and with it the order of record() and of listings over
    // all bars.
    static const std::vector<std::string> names = {"SchemMain", "VeldraneMain", "DravoniMain", "Schem",     "Veldrane",
                                                   "SymbolMain", "Symbol",      "Shell",       "GraphMain", "Graph"};
    return names;
}

// states_ keeps these names lower-cased, so every lookup lower-cases first.
const std::vector<std::string>& MenuModel::stateNames() {
    static const std::vector<std::string> names = {
        "LiveMode",     "SchemOpen",   "Selected",      "InstSelected",       "PropertiesSelected", "ClipboardEmpty",
        "SchematicReadonly", "SimRunning", "SimPaused", "CircuitLoaded",      "Never",              "GraphOpen",
        "GraphCursorsOn", "CurvesSelected", "GraphObjectSelected", "CurveClipboardEmpty"};
    return names;
}

const std::vector<std::string>& MenuModel::systemInfoNames() {
    static const std::vector<std::string> names = {"processor", "processorCount", "processorLevel", "processorRevision",
                                                   "osType",    "osVersion",      "osBuild"};
    return names;
}

const std::vector<std::string>& MenuModel::platformFeatureNames() {
    static const std::vector<std::string> names = {"graphics", "printing", "clipboard", "helpSystem"};
    return names;
}

// Bars are root menus with no parent and are never detached. Every state starts false except the
// two clipboard-empty states.
MenuModel::MenuModel() {
    for (const auto& n : barNames()) {
        auto b = std::make_unique<MenuNode>();
        b->caption = n;
        b->isMenu = true;
        bars_.push_back(std::move(b));
    }
    // A workbench just started: nothing open, nothing selected, empty clipboards.
    for (const auto& n : stateNames()) states_[lower(n)] = false;
    states_["clipboardempty"] = true;
    states_["curveclipboardempty"] = true;
    // The entries line up by position with systemInfoNames (7) and platformFeatureNames (4).
    systemInfo = {"x86", "4", "6", "0", "WINNT", "6.1", "7601"};
    platformFeatures = {"true", "true", "true", "true"};
}

// Matches without regard to case. An unknown name throws invalid_argument; define() and enabled()
// turn that into their own errors.
bool MenuModel::state(const std::string& name) const {
    auto it = states_.find(lower(name));
    if (it == states_.end()) throw std::invalid_argument("unknown state '" + name + "'");
    return it->second;
}

// Never can be set false but never true, so an expression that is just "Never" keeps an item
// disabled.
void MenuModel::setState(const std::string& name, bool on) {
    auto it = states_.find(lower(name));
    if (it == states_.end()) throw std::invalid_argument("unknown state '" + name + "'");
    if (it->first == "never" && on) throw std::invalid_argument("the state Never never holds");
    it->second = on;
}

// The mode is stored in one fixed spelling whatever case was given; choose() quotes it in its
// error.
void MenuModel::setSimulatorMode(const std::string& mode) {
    if (iequals(mode, "Veldrane")) mode_ = "Veldrane";
    else if (iequals(mode, "DRAVONI")) mode_ = "DRAVONI";
    else throw std::invalid_argument("unknown simulator mode '" + mode + "' (Veldrane or DRAVONI)");
}

// Returns null for an unknown bar; bar() below throws instead.
MenuNode* MenuModel::barNode(const std::string& name) {
    for (auto& b : bars_)
        if (iequals(b->caption, name)) return b.get();
    return nullptr;
}

const MenuNode& MenuModel::bar(const std::string& name) const {
    for (const auto& b : bars_)
        if (iequals(b->caption, name)) return *b;
    throw std::invalid_argument("unknown menu bar '" + name + "'");
}

// Walks exact captions without regard to case; markers are not stripped, and separators are
// skipped. A "-" part, or a step past an item, gives null. A one-part path gives the bar itself.
MenuNode* MenuModel::findNode(const std::vector<std::string>& parts) {
    MenuNode* n = barNode(parts[0]);
    for (std::size_t i = 1; n && i < parts.size(); ++i) {
        if (!n->isMenu || parts[i] == "-") return nullptr;
        MenuNode* next = nullptr;
        for (auto& c : n->children)
            if (!c->isSeparator() && iequals(c->caption, parts[i])) {
                next = c.get();
                break;
            }
        n = next;
    }
    return n;
}

// A malformed path gives null instead of an error.
const MenuNode* MenuModel::find(const std::string& path) const {
    std::vector<std::string> parts;
    try {
        parts = splitPath(path, "menu");
    } catch (const ScriptError&) {
        return nullptr;
    }
    return const_cast<MenuModel*>(this)->findNode(parts);
}

// The path runs from the bar down. A detached node gives just its caption.
std::string MenuModel::pathOf(const MenuNode& n) const {
    std::string p = n.caption;
    for (const MenuNode* u = n.parent; u; u = u->parent) p = u->caption + "|" + p;
    return p;
}

// The menu named by the first `count` parts, made (at the end of its parent)
// where missing.
MenuNode* MenuModel::ensureMenu(const std::vector<std::string>& parts, std::size_t count) {
    // Missing menus are appended at the end with fresh ids. A separator or an item on the way
    // throws. With count 1 the bar itself is returned.
    MenuNode* n = barNode(parts[0]);
    if (!n) throw ScriptError("unknown menu bar '" + parts[0] + "'");
    for (std::size_t i = 1; i < count; ++i) {
        if (parts[i] == "-") throw ScriptError("a separator cannot hold items");
        MenuNode* next = nullptr;
        for (auto& c : n->children)
            if (!c->isSeparator() && iequals(c->caption, parts[i])) {
                next = c.get();
                break;
            }
        if (next && !next->isMenu) throw ScriptError("'" + pathOf(*next) + "' is an item, not a menu");
        if (!next) {
            auto m = std::make_unique<MenuNode>();
            m->id = nextId_++;
            m->caption = parts[i];
            m->isMenu = true;
            next = insert(n, std::move(m), -1);
        }
        n = next;
    }
    return n;
}

// A negative or out-of-range position appends. The node moves into the parent's list, and the
// returned pointer stays valid because moving a unique_ptr does not move the node.
MenuNode* MenuModel::insert(MenuNode* parent, std::unique_ptr<MenuNode> node, int pos) {
    node->parent = parent;
    MenuNode* raw = node.get();
    auto& ch = parent->children;
    if (pos < 0 || static_cast<std::size_t>(pos) >= ch.size()) ch.push_back(std::move(node));
    else ch.insert(ch.begin() + pos, std::move(node));
    return raw;
}

// The node must have a parent, so a bar cannot be detached. Ownership passes to the caller with
// the parent link cleared.
std::unique_ptr<MenuNode> MenuModel::detach(MenuNode* node) {
    auto& ch = node->parent->children;
    for (auto it = ch.begin(); it != ch.end(); ++it) {
        if (it->get() != node) continue;
        std::unique_ptr<MenuNode> out = std::move(*it);
        ch.erase(it);
        out->parent = nullptr;
        return out;
    }
    throw HostFault("menu model: a node is not in its parent");
}

// Deletes an entry with everything in it.  What each item and separator did
// stays known by its id, so that /id can bring it back; with `keepId` it
// comes back under the same id, otherwise under a new one.
void MenuModel::removeNode(MenuNode* node, bool keepId) {
    // Every item and separator inside is recorded in deleted_ by id, replacing any older record
    // for that id. Submenus themselves are not recorded. Dropping the detached pointer then frees
    // the whole subtree.
    std::vector<std::pair<const MenuNode*, std::string>> ls;
    if (node->isMenu) leaves(*node, "", ls);
    else ls.emplace_back(node, "");
    for (const auto& [n, p] : ls) deleted_[n->id] = Deleted{n->def, keepId};
    detach(node);
}

namespace {

// words[1] is the command and words[2] the enabling expression; a missing one leaves its field "".
MenuItemDef defOf(const CommandArgs& c) {
    MenuItemDef d;
    d.command = c.words.size() > 1 ? c.words[1] : "";
    d.enable = c.words.size() > 2 ? c.words[2] : "";
    d.immediate = c.has("immediate");
    d.norepeat = c.has("norepeat");
    d.comgroup = c.arg("comgroup");
    return d;
}

}  // namespace

// Applies a definition to an existing item: `full` replaces what it does
// (command, enabling, switches, shortcut); otherwise only the switches given
// change.  /pos moves it.
void MenuModel::update(MenuNode* node, const CommandArgs& c, bool full) {
    // A menu accepts only /pos. A separator refuses a command and /shortcut; the other switches
    // pass without changing it. A partial update only sets the flags it is given and never clears
    // one.
    if (node->isMenu) {
        if (full || c.has("shortcut") || c.has("immediate") || c.has("norepeat") || c.has("comgroup"))
            throw ScriptError("DefMenu: '" + pathOf(*node) + "' is a menu, not an item");
    } else if (node->isSeparator()) {
        if (full || c.has("shortcut")) throw ScriptError("DefMenu: a separator takes no command or shortcut");
    } else if (full) {
        node->def = defOf(c);
        node->shortcut = c.arg("shortcut");
    } else {
        if (c.has("shortcut")) node->shortcut = c.arg("shortcut");
        if (c.has("immediate")) node->def.immediate = true;
        if (c.has("norepeat")) node->def.norepeat = true;
        if (c.has("comgroup")) node->def.comgroup = c.arg("comgroup");
    }
    // The node is detached first, so the position counts the list without it. Example: [A,B,C]
    // with A moved to /pos 2 becomes [B,C] and then [B,C,A].
    if (c.has("pos")) {
        int pos = positionArg(c.arg("pos"), "DefMenu", "pos");
        MenuNode* parent = node->parent;
        insert(parent, detach(node), pos);
    }
}

// All arguments are checked before any change. Then exactly one mode runs: /submenu, /id, /bypos,
// or a plain path.
void MenuModel::define(const CommandArgs& c) {
    const char* cmd = "DefMenu";
    const std::string& path = c.words[0];
    std::vector<std::string> parts = splitPath(path, cmd);
    if (!barNode(parts[0])) throw ScriptError("DefMenu: unknown menu bar '" + parts[0] + "' in '" + path + "'");
    // Any word after the path means a full definition that replaces what the item does.
    bool full = c.words.size() > 1;
    if (c.has("shortcut") && !c.arg("shortcut").empty() && normalizeKey(c.arg("shortcut")).empty())
        throw ScriptError("DefMenu: '" + c.arg("shortcut") + "' is not a key code");
    if (c.has("comgroup") && c.arg("comgroup").empty()) throw ScriptError("DefMenu: /comgroup needs a group name");
    // The expression is evaluated once against the current states, only to reject bad syntax or
    // unknown state names; the result is not used.
    if (full && c.words.size() > 2) {
        try {
            evalEnabling(c.words[2], [this](const std::string& s) { return state(s); });
        } catch (const std::invalid_argument& e) {
            throw ScriptError(std::string("DefMenu: ") + e.what());
        }
    }
    int pos = c.has("pos") ? positionArg(c.arg("pos"), cmd, "pos") : -1;
    int set = (c.has("submenu") ? 1 : 0) + (c.has("id") ? 1 : 0) + (c.has("bypos") ? 1 : 0);
    if (set > 1) throw ScriptError("DefMenu: /submenu, /id and /bypos do not go together");

    if (c.has("submenu")) {
        if (full) throw ScriptError("DefMenu: /submenu takes only the menu's path");
        // An existing submenu is only moved, and only when /pos is given.
        if (parts.size() < 2 || parts.back() == "-") throw ScriptError("DefMenu: '" + path + "' is not a menu path");
        MenuNode* parent = ensureMenu(parts, parts.size() - 1);
        if (MenuNode* n = findNode(parts)) {
            if (!n->isMenu) throw ScriptError("DefMenu: '" + path + "' is an item, not a menu");
            if (pos >= 0) insert(parent, detach(n), pos);
            return;
        }
        auto m = std::make_unique<MenuNode>();
        m->id = nextId_++;
        m->caption = parts.back();
        m->isMenu = true;
        insert(parent, std::move(m), pos);
        return;
    }

    if (c.has("id")) {
        long long id = 0;
        // The id -1 asks for a new separator; real ids start at 1.
        if (!parseWhole(c.arg("id"), id) || (id < 1 && id != -1))
            throw ScriptError("DefMenu: /id '" + c.arg("id") + "' is not an item id");
        if (full) throw ScriptError("DefMenu: /id takes only the item's path");
        // Here the whole path names the menu that gets the separator, and it is created if
        // missing.
        if (id == -1) {
            // A new separator in the menu that the path names.
            if (c.has("shortcut")) throw ScriptError("DefMenu: a separator takes no shortcut");
            MenuNode* menu = ensureMenu(parts, parts.size());
            auto s = std::make_unique<MenuNode>();
            s->id = nextId_++;
            s->caption = "-";
            s->def.separator = true;
            insert(menu, std::move(s), pos);
            return;
        }
        if (parts.size() < 2) throw ScriptError("DefMenu: '" + path + "' names a bar, not an item");
        // The item with this id: deleted, or live (then it moves).
        MenuNode* live = nullptr;
        // Deleted definitions are searched first. Only when the id is not there are the live
        // leaves of every bar searched.
        auto keptIt = deleted_.find(static_cast<int>(id));
        if (keptIt == deleted_.end()) {
            std::vector<std::pair<const MenuNode*, std::string>> all;
            for (const auto& b : bars_) leaves(*b, "", all);
            for (const auto& [n, p] : all)
                if (n->id == id) live = const_cast<MenuNode*>(n);
            if (!live) throw ScriptError("DefMenu: no menu item with id " + std::to_string(id));
        }
        // The entry's kind must match the path: a separator needs a last part of "-", and anything
        // else must not have one.
        bool separator = keptIt != deleted_.end() ? keptIt->second.def.separator : live->isSeparator();
        if (separator != (parts.back() == "-"))
            throw ScriptError("DefMenu: item " + std::to_string(id) + (separator ? " is a separator" : " is not a separator") +
                              "; '" + path + "' does not fit it");
        MenuNode* parent = ensureMenu(parts, parts.size() - 1);
        if (!separator) {
            // Another item already in place is replaced only with /force and is recorded as
            // deleted; a menu is never replaced. Separators skip this check because a path never
            // finds one.
            MenuNode* there = findNode(parts);
            if (there && there != live) {
                if (!c.has("force")) throw ScriptError("DefMenu: '" + path + "' exists already; /force replaces it");
                if (there->isMenu) throw ScriptError("DefMenu: '" + path + "' is a menu");
                removeNode(there, c.has("keepid"));
            }
        }
        std::unique_ptr<MenuNode> node;
        // A live item keeps its id and definition. It moves to the new parent under the caption
        // from the path.
        if (live) {
            node = detach(live);
        } else {
            node = std::make_unique<MenuNode>();
            node->def = keptIt->second.def;
            if (keptIt->second.keepId) {
                node->id = static_cast<int>(id);
                deleted_.erase(keptIt);
            } else {
                // The record in deleted_ stays, so the same old id can restore further copies,
                // each under a new id.
                node->id = nextId_++;  // the definition stays known by its old id
            }
        }
        node->caption = parts.back();
        MenuNode* n = insert(parent, std::move(node), pos);
        // Switches given here adjust the restored or moved definition; without them it stays as it
        // was.
        if (c.has("shortcut")) n->shortcut = c.arg("shortcut");
        if (c.has("immediate")) n->def.immediate = true;
        if (c.has("norepeat")) n->def.norepeat = true;
        if (c.has("comgroup")) n->def.comgroup = c.arg("comgroup");
        return;
    }

    // The path names a menu, and /bypos indexes all its children, separators and submenus
    // included.
    if (c.has("bypos")) {
        MenuNode* menu = findNode(parts);
        if (!menu || !menu->isMenu) throw ScriptError("DefMenu: no menu '" + path + "'");
        int at = positionArg(c.arg("bypos"), cmd, "bypos");
        if (at < 0 || static_cast<std::size_t>(at) >= menu->children.size())
            throw ScriptError("DefMenu: menu '" + path + "' has no entry at position " + c.arg("bypos"));
        update(menu->children[static_cast<std::size_t>(at)].get(), c, full);
        return;
    }

    if (parts.size() < 2) throw ScriptError("DefMenu: '" + path + "' names a bar; an item's path is BAR|MENU...|CAPTION");
    // A path never finds a separator, so one given by path is always new.
    if (parts.back() == "-") {
        if (full) throw ScriptError("DefMenu: a separator takes no command");
        if (c.has("shortcut")) throw ScriptError("DefMenu: a separator takes no shortcut");
        MenuNode* parent = ensureMenu(parts, parts.size() - 1);
        auto s = std::make_unique<MenuNode>();
        s->id = nextId_++;
        s->caption = "-";
        s->def.separator = true;
        insert(parent, std::move(s), pos);
        return;
    }
    MenuNode* parent = ensureMenu(parts, parts.size() - 1);
    // An existing entry is updated in place unless /force is given and it is an item. A menu is
    // always updated, never replaced.
    if (MenuNode* there = findNode(parts)) {
        if (!c.has("force") || there->isMenu) {
            update(there, c, full);
            return;
        }
        // Replaced by a new item (a new id) in its place.
        int at = 0;
        for (std::size_t i = 0; i < parent->children.size(); ++i)
            if (parent->children[i].get() == there) at = static_cast<int>(i);
        removeNode(there, c.has("keepid"));
        if (pos < 0) pos = at;
    }
    // The new item gets a fresh id and is appended, or put at /pos.
    auto n = std::make_unique<MenuNode>();
    n->id = nextId_++;
    n->caption = parts.back();
    n->def = defOf(c);
    n->shortcut = c.arg("shortcut");
    insert(parent, std::move(n), pos);
}

void MenuModel::remove(const CommandArgs& c) {
    const std::string& path = c.words[0];
    bool force = c.has("force"), keep = c.has("keepid");
    // "all", matched without regard to case, empties every bar but keeps the bars. It is only read
    // as "all" without /bypos.
    if (!c.has("bypos") && iequals(path, "all")) {
        if (!force) throw ScriptError("DelMenu: 'all' deletes every item of every bar; it needs /force");
        for (auto& b : bars_)
            while (!b->children.empty()) removeNode(b->children.front().get(), keep);
        return;
    }
    std::vector<std::string> parts = splitPath(path, "DelMenu");
    MenuNode* target = nullptr;
    if (c.has("bypos")) {
        MenuNode* menu = findNode(parts);
        if (!menu || !menu->isMenu) throw ScriptError("DelMenu: no menu '" + path + "'");
        int at = positionArg(c.arg("bypos"), "DelMenu", "bypos");
        if (at < 0 || static_cast<std::size_t>(at) >= menu->children.size())
            throw ScriptError("DelMenu: menu '" + path + "' has no entry at position " + c.arg("bypos"));
        target = menu->children[static_cast<std::size_t>(at)].get();
    } else {
        // Separators cannot be found by path, so /bypos is the only way to name one.
        if (parts.back() == "-") throw ScriptError("DelMenu: a separator is named by its position (/bypos)");
        target = findNode(parts);
        if (!target) throw ScriptError("DelMenu: no menu item '" + path + "'");
    }
    // A menu with entries needs /force; an empty menu goes without it.
    if (target->isMenu && !target->children.empty() && !force)
        throw ScriptError("DelMenu: '" + pathOf(*target) + "' is a menu holding " + std::to_string(target->children.size()) +
                          " entries; /force deletes it with them");
    // A one-part path finds a bar. Its entries are removed one by one and recorded, and the bar
    // itself remains.
    if (!target->parent) {  // a bar: its entries go, the bar stays
        while (!target->children.empty()) removeNode(target->children.front().get(), keep);
        return;
    }
    removeNode(target, keep);
}

// The step is relative, and a move past either end throws instead of stopping at the end. Example:
// [A,B,C] with A moved by 1 gives to = 1; after detach [B,C], and insert gives [B,A,C].
void MenuModel::move(const std::string& path, int step) {
    std::vector<std::string> parts = splitPath(path, "MoveMenu");
    if (parts.back() == "-") throw ScriptError("MoveMenu: a separator cannot be named by its path");
    MenuNode* n = findNode(parts);
    if (!n) throw ScriptError("MoveMenu: no menu item '" + path + "'");
    if (!n->parent) throw ScriptError("MoveMenu: '" + path + "' is a bar");
    auto& ch = n->parent->children;
    long long at = 0;
    for (std::size_t i = 0; i < ch.size(); ++i)
        if (ch[i].get() == n) at = static_cast<long long>(i);
    long long to = at + step;
    if (to < 0 || to >= static_cast<long long>(ch.size()))
        throw ScriptError("MoveMenu: '" + path + "' cannot move by " + std::to_string(step) + " within its menu");
    MenuNode* parent = n->parent;
    insert(parent, detach(n), static_cast<int>(to));
}

// An empty path with recurse lists every bar's leaves with the bar at the head of each path. An
// unknown path gives an empty list, and an item gives its own entry. A menu gives its leaves with
// paths relative to it when recursing, and otherwise only its direct items and separators.
std::vector<std::string> MenuModel::list(const std::string& path, bool recurse) const {
    std::vector<std::string> out;
    std::vector<std::pair<const MenuNode*, std::string>> ls;
    if (path.empty()) {
        if (!recurse) throw ScriptError("GetMenuItems: '' lists the items of every bar, with 'recurse'");
        for (const auto& b : bars_) leaves(*b, b->caption, ls);
        for (const auto& [n, p] : ls) out.push_back(entry(*n, p));
        return out;
    }
    const MenuNode* n = find(path);
    if (!n) return out;
    if (!n->isMenu) {
        out.push_back(entry(*n, n->caption));
        return out;
    }
    if (recurse) {
        leaves(*n, "", ls);
        for (const auto& [m, p] : ls) out.push_back(entry(*m, p));
    } else {
        for (const auto& ch : n->children)
            if (!ch->isMenu) out.push_back(entry(*ch, ch->caption));
    }
    return out;
}

// A malformed expression or an unknown state becomes a HostFault that names the item.
bool MenuModel::enabled(const MenuNode& item) const {
    try {
        return evalEnabling(item.def.enable, [this](const std::string& s) { return state(s); });
    } catch (const std::invalid_argument& e) {
        throw HostFault("menu item '" + pathOf(item) + "': " + e.what());
    }
}

// Only the mode-specific bars depend on the mode; every other bar is always shown.
bool MenuModel::barShown(const std::string& bar) const {
    if (iequals(bar, "VeldraneMain") || iequals(bar, "Veldrane")) return veldraneMode();
    if (iequals(bar, "DravoniMain")) return !veldraneMode();
    return true;
}

}  // namespace vh
