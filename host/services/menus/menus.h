// Menus: the workbench's menu bars and their items, the enabling states, the
// keys bound in each kind of window, and choosing an item.  Also the platform
// values that shape the menus (GetSystemInfo, GetPlatformFeatures).
// docs/menus.md describes the model; docs/scenarios.md (section Menus) the
// scenario keys, steps and record.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../common/family.h"
#include "../common/workbench.h"

namespace vh {


// Columns of a GetMenuItems entry (shortcut, id, path) are joined by this
// character (a tab), which Scan with one argument splits on.  No menu path
// may hold it.
extern const char kMenuFieldSeparator;

// What an item does; kept by id when the item is deleted.
struct MenuItemDef {
    bool separator = false;
    std::string command;  // as defined: braces are expanded only when chosen
    std::string enable;   // enabling expression; "" is always enabled
    bool immediate = false;
    bool norepeat = false;
    std::string comgroup;
};

// A bar, a menu (top-level or submenu), an item or a separator.
struct MenuNode {
    int id = 0;              // stable; bars have 0
    std::string caption;     // as written, with its & marker; "-" for a separator
    bool isMenu = false;     // bars and menus hold children
    MenuItemDef def;         // items and separators
    std::string shortcut;    // key code as written, "" for none
    MenuNode* parent = nullptr;
    std::vector<std::unique_ptr<MenuNode>> children;
    bool isSeparator() const { return !isMenu && def.separator; }
    bool isItem() const { return !isMenu && !def.separator; }
};

enum class WindowKind { Schematic, Symbol, Shell, Graph };

// A window's menu as shown: its common bar united with the bar of the
// schematic's simulator mode.  Menus of the same path are one menu holding the
// entries of both bars in the order of their definition.
struct MenuView {
    std::string caption;
    const MenuNode* node = nullptr;  // the item or separator; null for a menu
    std::vector<MenuView> children;
};

// A chosen item waiting for the running simulation to end (not /immediate).
struct PendingChoice {
    std::string path;
    std::string command;
    std::string comgroup;
    bool norepeat = false;
};

class MenuModel {
public:
    MenuModel();
    MenuModel(const MenuModel&) = delete;
    MenuModel& operator=(const MenuModel&) = delete;

    static const std::vector<std::string>& barNames();
    static const std::vector<std::string>& stateNames();
    static const std::vector<std::string>& systemInfoNames();
    static const std::vector<std::string>& platformFeatureNames();

    // --- enabling states and the simulator mode
    // Throws std::invalid_argument for a name that is not a state.
    bool state(const std::string& name) const;
    void setState(const std::string& name, bool on);
    // "Veldrane" or "DRAVONI" (any case); throws std::invalid_argument otherwise.
    void setSimulatorMode(const std::string& mode);
    const std::string& simulatorMode() const { return mode_; }
    bool veldraneMode() const { return mode_ == "Veldrane"; }

    // --- definitions; each throws ScriptError on a failure
    void define(const CommandArgs& c);                      // DefMenu
    void remove(const CommandArgs& c);                      // DelMenu
    void move(const std::string& path, int step);           // MoveMenu
    std::vector<std::string> list(const std::string& path, bool recurse) const;  // GetMenuItems

    // The node a path names (captions compared without regard to case), or null.
    const MenuNode* find(const std::string& path) const;
    const MenuNode& bar(const std::string& name) const;
    std::string pathOf(const MenuNode& n) const;
    // Whether the item's enabling expression holds; HostFault when it cannot be evaluated.
    bool enabled(const MenuNode& item) const;
    // Whether a bar is shown in the current simulator mode.
    bool barShown(const std::string& bar) const;

    // --- windows
    std::vector<std::string> windowBars(WindowKind w, bool popup) const;
    MenuView view(WindowKind w, bool popup) const;
    // The items of a window (main menu, then popup), in the order shown.
    std::vector<const MenuNode*> windowItems(WindowKind w) const;

    // --- choosing; each throws HostFault when the item cannot be chosen
    std::function<bool(const std::string&)> runLine;  // runs a command line as typed in the shell
    void choose(const std::string& path);
    void press(WindowKind w, const std::string& key);
    void runPending();  // runs the choices queued while a simulation ran
    const std::vector<PendingChoice>& pending() const { return pending_; }
    // The last command chosen in a group ("" names no group: the last repeatable one).
    std::string lastCommand(const std::string& group) const;

    // The record's `menus`: every bar's items and separators, in order.
    nlohmann::json record() const;

    // Platform values: GetSystemInfo() and GetPlatformFeatures().
    std::vector<std::string> systemInfo;
    std::vector<std::string> platformFeatures;

private:
    MenuNode* barNode(const std::string& name);
    MenuNode* findNode(const std::vector<std::string>& parts);
    MenuNode* ensureMenu(const std::vector<std::string>& parts, std::size_t count);
    MenuNode* insert(MenuNode* parent, std::unique_ptr<MenuNode> node, int pos);
    std::unique_ptr<MenuNode> detach(MenuNode* node);
    void removeNode(MenuNode* node, bool keepId);
    void update(MenuNode* node, const CommandArgs& c, bool full);
    void chooseItem(const MenuNode& item);
    void runChoice(const PendingChoice& p);
    void findLoose(const MenuNode& from, const std::vector<std::string>& parts, std::size_t i,
                   std::vector<const MenuNode*>& out) const;
    MenuView merge(const std::vector<const MenuNode*>& menus, const std::string& caption) const;

    std::vector<std::unique_ptr<MenuNode>> bars_;
    // Deleted items and separators, by id: what they did, and whether they
    // keep their id (/keepid) when /id brings them back.
    struct Deleted {
        MenuItemDef def;
        bool keepId = false;
    };
    std::map<int, Deleted> deleted_;
    std::map<std::string, bool> states_;  // by lower-case name
    std::string mode_ = "Veldrane";
    int nextId_ = 1;
    std::map<std::string, std::string> last_;  // by lower-case group
    std::vector<PendingChoice> pending_;
};

// Evaluates an enabling expression: state names joined with &&, ||, ! and
// parentheses; blanks optional.  `state` gives a name's value and may throw.
// Throws std::invalid_argument for a malformed expression.
bool evalEnabling(const std::string& expr, const std::function<bool(const std::string&)>& state);
// A key code in its canonical form (prefixes S, C, A in that order, key name
// in upper case), or "" when the text is not a key code.
std::string normalizeKey(const std::string& code);
// "schematic", "symbol", "shell" or "graph" (any case); throws std::invalid_argument.
WindowKind windowKind(const std::string& name);
const char* windowName(WindowKind w);

// DefMenu, DelMenu, MoveMenu, GetMenuItems, GetLastCommand, GetSimulatorMode,
// GetSystemInfo, GetPlatformFeatures.
void registerMenus(Registry&, Workbench&, MenuModel&);
// The host commands that menu command lines name and whose effect is on the
// view, recorded as calls; OpenDocument; placeholders for later families.
void registerViewCommands(Registry&, Workbench&);
// Scenario keys, steps and record keys of the menu model.
void addMenuScenario(Family&, MenuModel&);

// The family: menu bars, keys and the view commands menus name.
void addMenusFamily(Family&);

// Path helpers shared by the model, the window views and the built-ins.
// The parts of an item path ("Bar|Menu|Item"); an empty part is an error of `cmd`.
std::vector<std::string> splitPath(const std::string& path, const char* cmd);
// A caption without its access-key marker: "&&" is one &, "&x" is x.
std::string stripMarker(const std::string& s);
// The smallest id under a node: the order in which menus were first defined.
int leafKey(const MenuNode& n);
// Every item under a node with its path relative to the node, depth first.
void leaves(const MenuNode& n, const std::string& prefix, std::vector<std::pair<const MenuNode*, std::string>>& out);

}  // namespace vh
