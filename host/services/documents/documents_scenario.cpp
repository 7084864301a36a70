// The scenario sections of windows and documents: set-up and record.
#include "documents.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "../../lang/errors.h"
#include "../common/scenario_json.h"
#include "../graphs/graph_json.h"
#include "../schematic/schematic_json.h"

namespace vh {

namespace {
// What the scenario sections of this family reach.
struct Scene {
    // Scene holds references, so each copy of it made by the section lambdas acts on the same
    // Workbench and Desktop, which must outlive the section.
    Workbench& wb;
    Desktop& desktop;
};
}  // namespace

using json = nlohmann::json;

// ---------------------------------------------------------------- scenarios

namespace {

using namespace sj;

// An empty path stays empty and marks an untitled tab; any other path goes through translate, key
// and full, so it is stored as the sandbox spells it. A ScriptError from the sandbox is rethrown
// as a runtime_error prefixed with where plus ".path".
std::string docPath(const Scene& h, const json& j, const std::string& where) {
    std::string p = text(j, "path", where);
    if (p.empty()) return p;
    try {
        return h.wb.files.full(h.wb.files.key(h.wb.translate(p)));
    } catch (const ScriptError& e) {
        throw std::runtime_error(where + ".path: " + e.what());
    }
}

// A tab with neither path nor untitled name takes a fresh UntitledN from the desktop, and a path
// clears any untitled name. noteUntitled then moves the counter past a given name, so later
// NewSchem names do not clash; an empty name is ignored, since it is no longer than the prefix.
Schematic loadSchematic(const Scene& h, const json& j, const std::string& where) {
    onlyKeys(j, where, {"path", "untitled", "title", "mode", "modified", "readOnly", "properties", "instances", "wires", "selection", "highlighted",
                     "reference", "netlisted", "buses", "textWindow"});
    Schematic s;
    s.path = docPath(h, j, where);
    s.untitled = text(j, "untitled", where);
    if (s.path.empty() && s.untitled.empty()) s.untitled = h.desktop.newSchematic().untitled;
    if (!s.path.empty()) s.untitled.clear();
    h.desktop.noteUntitled(s.untitled);
    s.title = text(j, "title", where);
    s.mode = text(j, "mode", where, "Veldrane");
    s.modified = boolean(j, "modified", where);
    s.readOnly = boolean(j, "readOnly", where);
    s.props = propsFromJson(j, where);
    loadSchematicContents(s, j, where);
    return s;
}

// The graph starts from newGraph, which takes a tab id and a GraphN name; a given "id" replaces
// that id, and reserve keeps the next tab id above it. tabIds rejects an id used twice in the
// scenario.
Graph loadGraph(const Scene& h, const json& j, const std::string& where, std::set<int>& tabIds) {
    onlyKeys(j, where, {"id", "path", "untitled", "title", "modified", "properties", "axes", "curves", "cursors", "dimensions",
                        "maxCursors"});
    Graph g = h.desktop.newGraph();
    if (j.contains("id")) {
        g.id = integer(j, "id", where, 0);
        h.desktop.reserve(0, g.id);
    }
    if (g.id < 1 || !tabIds.insert(g.id).second) throw std::runtime_error(where + ".id: not a new positive id");
    g.path = docPath(h, j, where);
    std::string untitled = text(j, "untitled", where);
    // The generated GraphN is kept only when no untitled name is given; when it is replaced, that
    // number is simply skipped.
    if (!untitled.empty()) g.untitled = untitled;
    if (!g.path.empty()) g.untitled.clear();
    h.desktop.noteUntitled(g.untitled);
    g.title = text(j, "title", where);
    g.modified = boolean(j, "modified", where);
    g.props = propsFromJson(j, where);
    loadGraphContents(g, j, where);  // axes, curves, cursors, dimensions (graph_json.cpp)
    return g;
}

// Two passes are needed: the first reserves every window and tab id before any open(), so
// provisional ids never equal given ones. For example, with [{id:2}, {}], pass one sets the next
// window id to 3; the first window opens as 3 and is renumbered to 2, and the second gets 4.
void loadWindows(const Scene& h, const json& list) {
    if (!list.is_array()) throw std::runtime_error("windows: expected a list of windows");
    Desktop& d = h.desktop;
    // Ids given by the scenario first, so that the ids the host gives never clash with them.
    std::set<int> ids, tabIds;
    for (std::size_t n = 0; n < list.size(); ++n) {
        const json& j = list[n];
        std::string where = "windows[" + std::to_string(n) + "]";
        if (!j.is_object()) throw std::runtime_error(where + ": expected an object");
        if (j.contains("id")) {
            int id = integer(j, "id", where, 0);
            if (id < 1 || !ids.insert(id).second) throw std::runtime_error(where + ".id: not a new positive id");
            d.reserve(id, 0);
        }
        if (j.contains("tabs") && j["tabs"].is_array())
            for (std::size_t k = 0; k < j["tabs"].size(); ++k) {
                const json& t = j["tabs"][k];
                if (t.is_object() && t.contains("id")) d.reserve(0, integer(t, "id", where + ".tabs[" + std::to_string(k) + "]", 0));
            }
    }
    int currentSchem = 0, currentGraph = 0;
    for (std::size_t n = 0; n < list.size(); ++n) {
        const json& j = list[n];
        std::string where = "windows[" + std::to_string(n) + "]";
        onlyKeys(j, where, {"type", "id", "posId", "name", "current", "tab", "tabs"});
        std::string type = text(j, "type", where);
        if (type.empty()) throw std::runtime_error(where + ".type: a window type is needed (Schematic, Graph...)");
        // isSchematic and isGraph compare exactly, so the two known types are normalised to their
        // canonical spelling; other types keep the spelling they were given.
        if (iequals(type, "Schematic")) type = "Schematic";
        if (iequals(type, "Graph")) type = "Graph";
        // open() makes this window current for its type under its provisional id; the loop after
        // this pass settles the real current windows.
        Window& w = d.open(type);
        if (j.contains("id")) w.id = integer(j, "id", where, 0);
        // By default posId is the one open() found free among the windows loaded so far, whose own
        // posIds are already set.
        w.posId = integer(j, "posId", where, w.posId);
        w.name = text(j, "name", where);
        if (j.contains("tabs")) {
            if (!j["tabs"].is_array()) throw std::runtime_error(where + ".tabs: expected a list");
            if (!w.isSchematic() && !w.isGraph()) throw std::runtime_error(where + ": a " + type + " window holds no tabs");
            for (std::size_t k = 0; k < j["tabs"].size(); ++k) {
                std::string tw = where + ".tabs[" + std::to_string(k) + "]";
                if (w.isSchematic()) w.schematics.push_back(loadSchematic(h, j["tabs"][k], tw));
                else w.graphs.push_back(loadGraph(h, j["tabs"][k], tw, tabIds));
            }
        }
        if ((w.isSchematic() || w.isGraph()) && w.tabCount() == 0)
            throw std::runtime_error(where + ": a " + type + " window holds at least one tab");
        // The tab in view defaults to the last tab. A negative tab becomes huge when cast to
        // size_t and fails the range check: with 3 tabs, -2 is rejected.
        int tab = integer(j, "tab", where, static_cast<int>(w.tabCount()) - 1);
        if (w.tabCount() && static_cast<std::size_t>(tab) >= w.tabCount()) throw std::runtime_error(where + ".tab: there is no such tab");
        w.current = w.tabCount() ? static_cast<std::size_t>(tab) : 0;
        // When several windows are marked current, the last one marked wins.
        if (boolean(j, "current", where)) (w.isGraph() ? currentGraph : currentSchem) = w.id;
    }
    // The window marked current, else the last of its type.
    for (const auto& w : d.windows) {
        if (w.isSchematic() && !currentSchem) d.currentSchematicWindow = w.id;
        if (w.isGraph() && !currentGraph) d.currentGraphWindow = w.id;
    }
    if (currentSchem) d.currentSchematicWindow = currentSchem;
    if (currentGraph) d.currentGraphWindow = currentGraph;
}

// Schematic and Graph windows record whether they are current, the tab in view and their tabs.
// Windows of other types record their name instead.
json windowsJson(const Desktop& d) {
    json out = json::array();
    for (const auto& w : d.windows) {
        json wj{{"type", w.type}, {"id", w.id}, {"posId", w.posId}, {"title", w.title()}};
        if (w.isSchematic() || w.isGraph()) {
            wj["current"] = w.id == (w.isSchematic() ? d.currentSchematicWindow : d.currentGraphWindow);
            wj["tab"] = w.current;
        }
        json tabs = json::array();
        for (const auto& s : w.schematics) {
            json sj{{"name", s.name()}, {"path", s.path}, {"title", s.title}, {"mode", s.mode},
                    {"modified", s.modified}, {"readOnly", s.readOnly}, {"properties", propsJson(s.props)}};
            schematicContentsJson(s, sj);
            tabs.push_back(sj);
        }
        for (const auto& g : w.graphs) {
            json gj{{"id", g.id}, {"name", g.name()}, {"path", g.path}, {"title", g.title},
                    {"modified", g.modified}, {"properties", propsJson(g.props)}};
            json contents = graphContentsJson(g);
            // A curve read from a file or a scenario carries its name and properties only.
            for (std::size_t k = 0; k < g.curves.size(); ++k) {
                // Each curve's properties are written again from g.curves, matched by position k.
                contents["curves"][k]["properties"] = propsJson(g.curves[k].props);
            }
            // Only the curves, axes and objects keys are taken from the graph's contents into the
            // tab record.
            gj["curves"] = contents["curves"];
            gj["axes"] = contents["axes"];
            gj["objects"] = contents["objects"];
            tabs.push_back(gj);
        }
        if (w.isSchematic() || w.isGraph()) wj["tabs"] = tabs;
        else wj["name"] = w.name;
        out.push_back(wj);
    }
    return out;
}

}  // namespace

// Loading and recording go through the same Scene copy, so the scenario and the record both see
// the Desktop that was passed in.
void addDocumentScenario(Family& f, Desktop& desktop) {
    Scene h{f.wb, desktop};

    f.sections["windows"] = Section{[h](const json& j) { loadWindows(h, j); },
                                             [h]() { return windowsJson(h.desktop); }};
}

}  // namespace vh

namespace vh {

// The same Desktop reference goes to the commands and to the scenario section, so the windows a
// scenario loads are the ones the commands act on.
void addDocumentsFamily(Family& f) {
    Desktop& desktop = f.models.get<Desktop>();
    registerDocuments(f.registry, f.wb, desktop);
    addDocumentScenario(f, desktop);
}

}  // namespace vh
