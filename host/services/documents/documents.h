// Windows and documents: schematic windows holding schematic tabs, graph
// windows holding graph tabs, each window with an id and a position id; the
// host's own file formats for a schematic and a graph.  docs/documents.md
// describes the model and the formats.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../common/family.h"
#include "../common/workbench.h"
#include "../graphs/graph.h"
#include "../schematic/schematic.h"

namespace vh {


// A window of the workbench.  Schematic and graph windows hold tabs; other
// types (Symbol...) hold none that this model knows of.
struct Window {
    int id = 0;
    int posId = 0;
    std::string type;  // "Schematic", "Graph", or another type
    std::string name;  // the name of a window of another type
    std::vector<Schematic> schematics;
    std::vector<Graph> graphs;
    std::size_t current = 0;  // the tab in view

    bool isSchematic() const { return type == "Schematic"; }
    bool isGraph() const { return type == "Graph"; }
    std::size_t tabCount() const { return isSchematic() ? schematics.size() : graphs.size(); }
    // The title: the file name of the tab in view, or its untitled name.
    std::string title() const;
};

class Desktop {
public:
    std::vector<Window> windows;  // in the order they were opened
    int currentSchematicWindow = 0;  // window ids; 0 when there is none
    int currentGraphWindow = 0;

    Window* find(int id);
    const Window* find(int id) const;
    // A window by the id a script gives (a number or its text); ScriptError when
    // there is none or it is not of that type ("" accepts any type).
    Window& window(const std::string& id, const std::string& type, const char* fn);
    Window* current(const std::string& type);
    Schematic* currentSchematic();
    Graph* currentGraph();
    Graph* graphTab(int tabId, Window** holder = nullptr);

    // Opens a window of the type, which becomes current for its type.
    Window& open(const std::string& type);
    void close(int windowId);
    // Closes a tab; a window left with no tab closes.
    void closeTab(Window& w, std::size_t tab);

    Schematic newSchematic();
    Graph newGraph();
    // Puts a graph in view as a new tab of the current graph window, or of a
    // new window (`newWindow`, or when none is open), which becomes current.
    Graph& showGraph(Graph g, bool newWindow);
    int newTabId() { return nextTabId_++; }

    // Ids and names for windows and tabs that a scenario gives.
    void reserve(int windowId, int tabId);
    void noteUntitled(const std::string& name);
    int freePosId() const;

private:
    int nextWindowId_ = 1;
    int nextTabId_ = 1;
    int nextUntitled_ = 1;
    int nextGraph_ = 1;
};

// The host's text formats.  A backup copy (SaveAs /backup) also records the
// document's own path, untitled name and modified state, which OpenSchem
// /backup gives back.
std::string writeSchematic(const Schematic& s, bool backup);
struct SchematicFile {
    Schematic doc;
    bool backup = false;  // the file is a backup copy
};
// Throws ScriptError naming `where` when the text is not a schematic file.
SchematicFile readSchematic(const std::string& text, const std::string& where);
std::string writeGraph(const Graph& g);
Graph readGraph(const std::string& text, const std::string& where);
// A graph copy written by SaveGraph /id records the tab's own file, name and
// modified state; reading a graph file tells whether it is such a copy.
std::string writeGraphCopy(const Graph& g);
struct GraphFile {
    Graph doc;
    bool backup = false;
};
GraphFile readGraphFile(const std::string& text, const std::string& where);


// Escapes a field of the host's tab-separated text formats: \ as \\, tab as
// \t, line feed as \n, carriage return as \r; and back.
std::string escapeField(const std::string& s);
std::string unescapeField(const std::string& s);
// Splits a line of a host format at tabs and unescapes each field.
std::vector<std::string> splitFields(const std::string& line);

// NewSchem, OpenSchem, SaveAs, Close, GetOpenSchematics, OpenGraph,
// SaveGraph, GetGraphTabs, GetWindowNames, GetFileExtensions, PropValues2.
void registerDocuments(Registry&, Workbench&, Desktop&);
// The scenario key and record key `windows`.
void addDocumentScenario(Family&, Desktop&);

// The family: the windows and their schematic and graph documents.
void addDocumentsFamily(Family&);

}  // namespace vh
