// What the windows show of the menus, and choosing items and keys.
#include "menus.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "../../lang/errors.h"

namespace vh {

// ---------------------------------------------------------------- windows

std::vector<std::string> MenuModel::windowBars(WindowKind w, bool popup) const {
    // Gives the bars whose entries a window shows, the main bars or the popup bars, in merge
    // order. The schematic window adds a bar chosen by the mode. The shell window has no popup
    // bars, so its popup view is empty.
    switch (w) {
        case WindowKind::Schematic:
            if (popup) return veldraneMode() ? std::vector<std::string>{"Schem", "Veldrane"} : std::vector<std::string>{"Schem"};
            return {"SchemMain", veldraneMode() ? "VeldraneMain" : "DravoniMain"};
        case WindowKind::Symbol: return {popup ? "Symbol" : "SymbolMain"};
        case WindowKind::Shell: return popup ? std::vector<std::string>{} : std::vector<std::string>{"Shell"};
        case WindowKind::Graph: return {popup ? "Graph" : "GraphMain"};
    }
    return {};
}

// Merges menus of one path from several bars: each bar's entries keep their
// order; between bars, entries go by the order of their definition (the
// smallest id in them).  Menus of the same caption become one.
MenuView MenuModel::merge(const std::vector<const MenuNode*>& menus, const std::string& caption) const {
    // Each source menu's children are copied into their own list, so that a read position can be
    // kept for each source.
    MenuView v;
    v.caption = caption;
    std::vector<std::vector<const MenuNode*>> src;
    for (const MenuNode* m : menus) {
        std::vector<const MenuNode*> l;
        for (const auto& c : m->children) l.push_back(c.get());
        src.push_back(std::move(l));
    }
    // at[s] is the next unread index of source s. used holds every node already placed, whether it
    // went in directly or was pulled into a merged submenu.
    std::vector<std::size_t> at(src.size(), 0);
    std::vector<const MenuNode*> used;
    auto isUsed = [&](const MenuNode* n) { return std::find(used.begin(), used.end(), n) != used.end(); };
    // Each pass takes, among the sources' next unused entries, the one with the smallest leafKey.
    // Ties go to the earlier source because the test is a strict <. Example: bar A has keys 5 and
    // 9, bar B has key 7, so the order is 5, 7, 9.
    for (;;) {
        int best = -1;
        for (std::size_t s = 0; s < src.size(); ++s) {
            while (at[s] < src[s].size() && isUsed(src[s][at[s]])) ++at[s];
            if (at[s] >= src[s].size()) continue;
            if (best < 0 || leafKey(*src[s][at[s]]) < leafKey(*src[static_cast<std::size_t>(best)][at[static_cast<std::size_t>(best)]]))
                best = static_cast<int>(s);
        }
        // Every source is used up.
        if (best < 0) break;
        const MenuNode* n = src[static_cast<std::size_t>(best)][at[static_cast<std::size_t>(best)]++];
        used.push_back(n);
        // Items and separators go in as leaves that point at their node. Merged menus get no node.
        if (!n->isMenu) {
            MenuView leaf;
            leaf.caption = n->caption;
            leaf.node = n;
            v.children.push_back(std::move(leaf));
            continue;
        }
        // For a submenu, each other source gives its first unused submenu with the same caption,
        // ignoring case. That submenu is marked used so its own source never places it again. The
        // recursive merge then orders their children by the same rule.
        std::vector<const MenuNode*> group = {n};
        for (std::size_t s = 0; s < src.size(); ++s) {
            if (static_cast<int>(s) == best) continue;
            for (const MenuNode* o : src[s])
                if (o->isMenu && !isUsed(o) && iequals(o->caption, n->caption)) {
                    group.push_back(o);
                    used.push_back(o);
                    break;
                }
        }
        v.children.push_back(merge(group, n->caption));
    }
    return v;
}

// Bars are fetched by name; bar() throws for unknown names, and each name windowBars gives is one
// of barNames.
MenuView MenuModel::view(WindowKind w, bool popup) const {
    std::vector<const MenuNode*> menus;
    for (const auto& b : windowBars(w, popup)) menus.push_back(&bar(b));
    return merge(menus, "");
}

// The main view is walked before the popup view, so press() meets items of the main bars first.
std::vector<const MenuNode*> MenuModel::windowItems(WindowKind w) const {
    std::vector<const MenuNode*> out;
    std::function<void(const MenuView&)> walk = [&](const MenuView& v) {
        // Only leaf views carry a node, so merged menus are passed through to their children and
        // never collected.
        if (v.node && v.node->isItem()) out.push_back(v.node);
        for (const auto& c : v.children) walk(c);
    };
    walk(view(w, false));
    walk(view(w, true));
    return out;
}

// ---------------------------------------------------------------- choosing

void MenuModel::findLoose(const MenuNode& from, const std::vector<std::string>& parts, std::size_t i,
                          std::vector<const MenuNode*>& out) const {
    // Every part has matched, so this node is a hit.
    if (i == parts.size()) {
        out.push_back(&from);
        return;
    }
    // Markers are stripped on both sides before the case-blind compare. Every matching child is
    // followed, so captions that differ only in their markers all end up in `out`.
    for (const auto& c : from.children)
        if (!c->isSeparator() && iequals(stripMarker(c->caption), stripMarker(parts[i])))
            findLoose(*c, parts, i + 1, out);
}

// An exact path lookup comes first; the marker-blind search is used only when it finds nothing.
void MenuModel::choose(const std::string& path) {
    const MenuNode* n = find(path);
    if (!n) {
        // The path may leave out the access-key markers.
        std::vector<std::string> parts;
        try {
            // A malformed path becomes a HostFault, like every other failure of choose.
            parts = splitPath(path, "menu");
        } catch (const ScriptError& e) {
            throw HostFault(e.what());
        }
        std::vector<const MenuNode*> found;
        for (const auto& b : bars_)
            if (iequals(b->caption, parts[0])) findLoose(*b, parts, 1, found);
        // Example: "File|&Open" and "File|O&pen" both match "File|Open", which gives "names 2
        // items".
        if (found.size() > 1) throw HostFault("menu path '" + path + "' names " + std::to_string(found.size()) + " items");
        if (found.empty()) throw HostFault("no menu item '" + path + "'");
        n = found[0];
    }
    if (n->isMenu) throw HostFault("'" + path + "' is a menu, not an item");
    if (n->isSeparator()) throw HostFault("'" + path + "' is a separator");
    // The root bar decides whether the item is visible in the current mode.
    const MenuNode* b = n;
    while (b->parent) b = b->parent;
    if (!barShown(b->caption))
        throw HostFault("menu item '" + pathOf(*n) + "' is not shown: bar " + b->caption + " is not shown in " + mode_ + " mode");
    chooseItem(*n);
}

// normalizeKey returns "" for anything that is not a key code.
void MenuModel::press(WindowKind w, const std::string& key) {
    std::string k = normalizeKey(key);
    if (k.empty()) throw HostFault("'" + key + "' is not a key code");
    const MenuNode* bound = nullptr;
    // The first enabled item bound to the key wins. A disabled match is only kept so that the
    // error can name it and its enabling expression.
    for (const MenuNode* n : windowItems(w)) {
        if (n->shortcut.empty() || normalizeKey(n->shortcut) != k) continue;
        if (enabled(*n)) {
            chooseItem(*n);
            return;
        }
        if (!bound) bound = n;
    }
    if (!bound) throw HostFault(std::string("no item of the ") + windowName(w) + " window is bound to the key " + key);
    throw HostFault("key " + key + " in the " + windowName(w) + " window: menu item '" + pathOf(*bound) +
                    "' is disabled (enabled when " + bound->def.enable + ")");
}

// When the simulation is running, choices that are not immediate are queued in pending_ and run
// later by runPending, in order.
void MenuModel::chooseItem(const MenuNode& item) {
    if (!enabled(item))
        throw HostFault("menu item '" + pathOf(item) + "' is disabled (enabled when " + item.def.enable + ")");
    PendingChoice p{pathOf(item), item.def.command, item.def.comgroup, item.def.norepeat};
    if (!item.def.immediate && state("SimRunning")) {
        pending_.push_back(std::move(p));
        return;
    }
    runChoice(p);
}

void MenuModel::runChoice(const PendingChoice& p) {
    // The last command is recorded under "" and under the lower-cased command group. This happens
    // before the blank test, so an item that runs nothing still becomes the last command.
    if (!p.norepeat) {
        last_[""] = p.command;
        if (!p.comgroup.empty()) last_[lower(p.comgroup)] = p.command;
    }
    if (p.command.find_first_not_of(" \t") == std::string::npos) return;  // an item that runs nothing
    if (!runLine) throw HostFault("menu item '" + p.path + "': no command shell to run it");
    runLine(p.command);
}

// The queue is first in, first out. If a queued command starts a simulation again, the loop stops
// and the rest stay queued. The front is copied out before it is erased.
void MenuModel::runPending() {
    while (!pending_.empty() && !state("SimRunning")) {
        PendingChoice p = pending_.front();
        pending_.erase(pending_.begin());
        runChoice(p);
    }
}

// Group names match without regard to case; "" gives the last command of any group.
std::string MenuModel::lastCommand(const std::string& group) const {
    auto it = last_.find(lower(group));
    return it == last_.end() ? std::string() : it->second;
}

// There is one record per leaf (items and separators) of every bar, with the bar caption at the
// head of its path. The switches list rebuilds the DefMenu switches the item carries.
json MenuModel::record() const {
    json out = json::array();
    for (const auto& b : bars_) {
        std::vector<std::pair<const MenuNode*, std::string>> ls;
        leaves(*b, b->caption, ls);
        for (const auto& [n, p] : ls) {
            json sw = json::array();
            if (n->def.immediate) sw.push_back("/immediate");
            if (!n->def.comgroup.empty()) sw.push_back("/comgroup " + n->def.comgroup);
            if (n->def.norepeat) sw.push_back("/norepeat");
            out.push_back(json{{"path", p},
                               {"command", n->def.command},
                               {"enable", n->def.enable},
                               {"shortcut", n->shortcut},
                               {"switches", sw},
                               {"id", n->id}});
        }
    }
    return out;
}

}  // namespace vh
