// Windows and documents: schematic and graph windows with their tabs, and the
// commands that open, save and close them.  The file formats are in
// document_formats.cpp, the scenario sections in documents_scenario.cpp.
// docs/documents.md describes the model and the formats.
#include "documents.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "../../lang/errors.h"

namespace vh {

using json = nlohmann::json;

// ---------------------------------------------------------------- model

namespace {

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace



std::string Window::title() const {
    if (isSchematic() && current < schematics.size()) return baseName(schematics[current].name());
    if (isGraph() && current < graphs.size()) return baseName(graphs[current].name());
    return name;
}

Window* Desktop::find(int id) {
    for (auto& w : windows)
        if (w.id == id) return &w;
    return nullptr;
}

const Window* Desktop::find(int id) const {
    for (const auto& w : windows)
        if (w.id == id) return &w;
    return nullptr;
}

Window& Desktop::window(const std::string& id, const std::string& type, const char* fn) {
    long long n = 0;
    if (!parseWhole(id, n)) throw ScriptError(std::string(fn) + ": '" + id + "' is not a window id");
    Window* w = find(static_cast<int>(n));
    if (!w) throw ScriptError(std::string(fn) + ": there is no window " + id);
    if (!type.empty() && w->type != type)
        throw ScriptError(std::string(fn) + ": window " + id + " is a " + w->type + " window, not a " + type + " window");
    return *w;
}

Window* Desktop::current(const std::string& type) {
    int id = type == "Schematic" ? currentSchematicWindow : currentGraphWindow;
    return id ? find(id) : nullptr;
}

Schematic* Desktop::currentSchematic() {
    Window* w = current("Schematic");
    return w && w->current < w->schematics.size() ? &w->schematics[w->current] : nullptr;
}

Graph* Desktop::currentGraph() {
    Window* w = current("Graph");
    return w && w->current < w->graphs.size() ? &w->graphs[w->current] : nullptr;
}

Graph* Desktop::graphTab(int tabId, Window** holder) {
    for (auto& w : windows)
        for (auto& g : w.graphs)
            if (g.id == tabId) {
                if (holder) *holder = &w;
                return &g;
            }
    return nullptr;
}

int Desktop::freePosId() const {
    std::set<int> used;
    for (const auto& w : windows) used.insert(w.posId);
    int p = 0;
    while (used.count(p)) ++p;
    return p;
}

Window& Desktop::open(const std::string& type) {
    Window w;
    w.id = nextWindowId_++;
    w.posId = freePosId();
    w.type = type;
    windows.push_back(std::move(w));
    if (type == "Schematic") currentSchematicWindow = windows.back().id;
    if (type == "Graph") currentGraphWindow = windows.back().id;
    return windows.back();
}

void Desktop::close(int windowId) {
    windows.erase(std::remove_if(windows.begin(), windows.end(), [windowId](const Window& w) { return w.id == windowId; }),
                  windows.end());
    // The most recently opened window of the type becomes current.
    auto latest = [this](const char* type) {
        int id = 0;
        for (const auto& w : windows)
            if (w.type == type) id = w.id;
        return id;
    };
    if (currentSchematicWindow == windowId) currentSchematicWindow = latest("Schematic");
    if (currentGraphWindow == windowId) currentGraphWindow = latest("Graph");
}

void Desktop::closeTab(Window& w, std::size_t tab) {
    if (w.isSchematic() && tab < w.schematics.size()) w.schematics.erase(w.schematics.begin() + static_cast<long>(tab));
    if (w.isGraph() && tab < w.graphs.size()) w.graphs.erase(w.graphs.begin() + static_cast<long>(tab));
    if (w.tabCount() == 0) {
        close(w.id);
        return;
    }
    if (w.current >= w.tabCount()) w.current = w.tabCount() - 1;
}

namespace {

bool nameInUse(const Desktop& d, const std::string& name) {
    for (const auto& w : d.windows) {
        for (const auto& s : w.schematics)
            if (s.path.empty() && iequals(s.untitled, name)) return true;
        for (const auto& g : w.graphs)
            if (g.path.empty() && iequals(g.untitled, name)) return true;
    }
    return false;
}

}  // namespace

Schematic Desktop::newSchematic() {
    Schematic s;
    do s.untitled = "Untitled" + std::to_string(nextUntitled_++);
    while (nameInUse(*this, s.untitled));
    return s;
}

Graph& Desktop::showGraph(Graph g, bool newWindow) {
    Window* w = newWindow ? nullptr : current("Graph");
    if (!w) w = &open("Graph");
    w->graphs.push_back(std::move(g));
    w->current = w->graphs.size() - 1;
    currentGraphWindow = w->id;
    return w->graphs.back();
}

Graph Desktop::newGraph() {
    Graph g;
    g.id = newTabId();
    do g.untitled = "Graph" + std::to_string(nextGraph_++);
    while (nameInUse(*this, g.untitled));
    return g;
}

void Desktop::reserve(int windowId, int tabId) {
    nextWindowId_ = std::max(nextWindowId_, windowId + 1);
    nextTabId_ = std::max(nextTabId_, tabId + 1);
}

void Desktop::noteUntitled(const std::string& name) {
    auto number = [&name](const char* prefix, int& next) {
        std::string p = prefix;
        if (name.size() <= p.size() || !iequals(name.substr(0, p.size()), p)) return;
        long long n = 0;
        if (parseWhole(name.substr(p.size()), n) && n >= next && n < 1'000'000) next = static_cast<int>(n) + 1;
    };
    number("Untitled", nextUntitled_);
    number("Graph", nextGraph_);
}

// ---------------------------------------------------------------- built-ins

namespace {

// A document path as the sandbox resolves it: the key and the full path.
struct DocPath {
    std::string key;
    std::string full;
};

DocPath resolve(Workbench& wb, const std::string& written, const char* fn) {
    if (written.find('\t') != std::string::npos) throw ScriptError(std::string(fn) + ": a file name cannot hold a tab");
    std::string k = wb.files.key(wb.translate(written));
    return DocPath{k, k.empty() ? std::string(Vfs::kRoot) : wb.files.full(k)};
}

// The full path of a file just written or read, as the sandbox spells it.
std::string fullOf(Workbench& wb, const std::string& key) { return wb.files.full(key); }

const std::string& readDoc(Workbench& wb, const std::string& written, const DocPath& p, const char* fn) {
    const std::string* text = wb.files.read(p.key);
    if (!text) throw ScriptError(std::string(fn) + ": cannot open '" + written + "'");
    return *text;
}

std::size_t tabIndex(const std::string& text, std::size_t count, const char* fn) {
    long long t = 0;
    if (!parseWhole(text, t)) throw ScriptError(std::string(fn) + ": '" + text + "' is not a tab index");
    if (t < 0 || static_cast<std::size_t>(t) >= count)
        throw ScriptError(std::string(fn) + ": there is no tab " + text + " (the window has " + std::to_string(count) + ")");
    return static_cast<std::size_t>(t);
}

bool samePath(Workbench& wb, const std::string& a, const std::string& key) {
    if (a.empty()) return false;
    try {
        return wb.files.key(a) == key;
    } catch (const ScriptError&) {
        return false;
    }
}

// OpenSchem /cd: the file's folder becomes the current folder.
void changeToFolderOf(Workbench& wb, const std::string& key) {
    auto slash = key.find_last_of('/');
    wb.files.setCwd(slash == std::string::npos ? std::string(Vfs::kRoot) : wb.files.full(key.substr(0, slash)));
}

Value textsOrEmpty(std::vector<std::string> v) { return v.empty() ? Value::emptyText() : Value::texts(std::move(v)); }

// Writes a document's text; the folder must exist.
void writeFile(Workbench& wb, const std::string& written, const std::string& text) { wb.files.write(wb.translate(written), text); }

void saveSchematic(Workbench& wb, Schematic& s, const std::string& written, bool backup, bool force, const char* fn) {
    DocPath p = resolve(wb, written, fn);
    bool own = samePath(wb, s.path, p.key);
    if (!backup && own && s.readOnly) throw ScriptError(std::string(fn) + ": " + s.name() + " is read-only");
    if (!force && !own && wb.files.isFile(p.key))
        throw ScriptError(std::string(fn) + ": '" + written + "' exists (/force replaces it)");
    writeFile(wb, written, writeSchematic(s, backup));
    if (backup) return;
    s.path = fullOf(wb, p.key);
    s.untitled.clear();
    s.modified = false;
    s.readOnly = false;
}

// Asks whether to save a modified document before it closes: Yes saves it to
// its file, No drops the changes; false on Cancel.
template <class Doc, class Save>
bool confirmClose(Workbench& wb, Doc& doc, const char* fn, Save save) {
    if (!doc.modified) return true;
    json a = wb.ask("MessageBox", json::array({"Save changes to " + doc.name() + "?", "Close", "YesNoCancel", "Question"}));
    std::string b = a.is_string() ? a.get<std::string>() : "";
    if (iequals(b, "cancel")) return false;
    if (iequals(b, "no")) return true;
    if (!iequals(b, "yes")) throw HostFault("MessageBox: answer " + a.dump() + " is not one of its buttons (YesNoCancel)");
    if (doc.path.empty()) throw ScriptError(std::string(fn) + ": " + doc.name() + " has no file to save to");
    save(doc);
    return true;
}

bool confirmSchematic(Workbench& wb, Schematic& s, const char* fn) {
    return confirmClose(wb, s, fn, [&wb, fn](Schematic& x) { saveSchematic(wb, x, x.path, false, true, fn); });
}

bool confirmGraph(Workbench& wb, Graph& g, const char* fn) {
    return confirmClose(wb, g, fn, [&wb](Graph& x) {
        writeFile(wb, x.path, writeGraph(x));
        x.modified = false;
    });
}

}  // namespace

void registerDocuments(Registry& r, Workbench& wb, Desktop& d) {
    // NewSchem [/newwindow]: a new untitled schematic, in view; in a new window
    // with /newwindow or when no schematic window is open.
    r.add(CommandDef{"NewSchem", 0, 0, {{"newwindow"}}, [&d](Interpreter&, const CommandArgs& c) {
        Window* w = c.has("newwindow") ? nullptr : d.current("Schematic");
        if (!w) w = &d.open("Schematic");
        w->schematics.push_back(d.newSchematic());
        w->current = w->schematics.size() - 1;
        d.currentSchematicWindow = w->id;
    }});

    // OpenSchem [/backup] [/readonly] [/cd] PATH.
    r.add(CommandDef{"OpenSchem", 1, 1, {{"backup"}, {"readonly"}, {"cd"}}, [&wb, &d](Interpreter&, const CommandArgs& c) {
        const std::string& written = c.words[0];
        DocPath p = resolve(wb, written, "OpenSchem");
        SchematicFile file = readSchematic(readDoc(wb, written, p, "OpenSchem"), "OpenSchem: '" + written + "'");
        Schematic s = std::move(file.doc);
        bool fromBackup = c.has("backup") && file.backup;
        if (!fromBackup) {
            // Already open: that tab comes into view.
            for (auto& w : d.windows)
                for (std::size_t i = 0; i < w.schematics.size(); ++i)
                    if (samePath(wb, w.schematics[i].path, p.key)) {
                        w.current = i;
                        d.currentSchematicWindow = w.id;
                        if (c.has("cd")) changeToFolderOf(wb, p.key);
                        return;
                    }
            s.path = fullOf(wb, p.key);
            s.untitled.clear();
            s.modified = false;
        } else if (s.path.empty()) {
            // A copy of an untitled schematic stays untitled, under its name when free.
            bool taken = s.untitled.empty();
            for (const auto& w : d.windows)
                for (const auto& o : w.schematics)
                    if (o.path.empty() && iequals(o.untitled, s.untitled)) taken = true;
            if (taken) s.untitled = d.newSchematic().untitled;
            else d.noteUntitled(s.untitled);
        }
        s.readOnly = c.has("readonly");
        Window* w = d.current("Schematic");
        if (!w) w = &d.open("Schematic");
        if (w->schematics.size() == 1 && w->schematics[0].blank()) {
            w->schematics[0] = std::move(s);
            w->current = 0;
        } else {
            w->schematics.push_back(std::move(s));
            w->current = w->schematics.size() - 1;
        }
        d.currentSchematicWindow = w->id;
        if (c.has("cd")) changeToFolderOf(wb, p.key);
    }});

    // SaveAs [/ui WINDOW] [/tab I] [/force] [/backup] PATH.
    r.add(CommandDef{"SaveAs", 1, 1, {{"ui", true}, {"tab", true}, {"force"}, {"backup"}},
                     [&wb, &d](Interpreter&, const CommandArgs& c) {
        Window* w = c.has("ui") ? &d.window(c.arg("ui"), "Schematic", "SaveAs") : d.current("Schematic");
        if (!w) throw ScriptError("SaveAs: no schematic is open");
        std::size_t tab = c.has("tab") ? tabIndex(c.arg("tab"), w->schematics.size(), "SaveAs") : w->current;
        saveSchematic(wb, w->schematics[tab], c.words[0], c.has("backup"), c.has("force"), "SaveAs");
    }});

    // Close [WINDOW]: closes a window (the current schematic window when none is
    // named) with all its tabs, asking first whether to save each modified one.
    r.add(CommandDef{"Close", 0, 1, {}, [&wb, &d](Interpreter&, const CommandArgs& c) {
        Window* w = c.words.empty() ? d.current("Schematic") : &d.window(c.words[0], "", "Close");
        if (!w) throw ScriptError("Close: no schematic window is open");
        for (auto& s : w->schematics)
            if (!confirmSchematic(wb, s, "Close")) return;
        for (auto& g : w->graphs)
            if (!confirmGraph(wb, g, "Close")) return;
        d.close(w->id);
    }});
    // CloseSheet: closes the schematic in view; its window closes with its last tab.
    r.add(CommandDef{"CloseSheet", 0, 0, {}, [&wb, &d](Interpreter&, const CommandArgs&) {
        Window* w = d.current("Schematic");
        if (!w) throw ScriptError("CloseSheet: no schematic is open");
        if (confirmSchematic(wb, w->schematics[w->current], "CloseSheet")) d.closeTab(*w, w->current);
    }});
    // CloseGraphSheet: closes the graph in view; its window closes with its last tab.
    r.add(CommandDef{"CloseGraphSheet", 0, 0, {}, [&wb, &d](Interpreter&, const CommandArgs&) {
        Window* w = d.current("Graph");
        if (!w) throw ScriptError("CloseGraphSheet: no graph is open");
        if (confirmGraph(wb, w->graphs[w->current], "CloseGraphSheet")) d.closeTab(*w, w->current);
    }});

    // GetOpenSchematics([WINDOW]): the open schematics, window by window and tab
    // by tab, each its path or the name of an untitled one.
    r.add(FunctionDef{"GetOpenSchematics", 0, 1, [&d](Interpreter&, const std::vector<Value>& a) {
        std::vector<std::string> out;
        if (!a.empty()) {
            for (const auto& s : d.window(argText(a, 0, "GetOpenSchematics"), "Schematic", "GetOpenSchematics").schematics)
                out.push_back(s.name());
        } else {
            for (const auto& w : d.windows)
                for (const auto& s : w.schematics) out.push_back(s.name());
        }
        return textsOrEmpty(std::move(out));
    }});

    // OpenGraph [/newwindow] PATH: a new tab of the current graph window, or of a
    // new window.  A copy written by SaveGraph /id gives back the tab it copied.
    r.add(CommandDef{"OpenGraph", 1, 1, {{"newwindow"}}, [&wb, &d](Interpreter&, const CommandArgs& c) {
        const std::string& written = c.words[0];
        DocPath p = resolve(wb, written, "OpenGraph");
        GraphFile file = readGraphFile(readDoc(wb, written, p, "OpenGraph"), "OpenGraph: '" + written + "'");
        Graph g = std::move(file.doc);
        if (!file.backup) {
            g.path = fullOf(wb, p.key);
            g.untitled.clear();
            g.modified = false;
        } else if (g.path.empty()) {
            bool taken = g.untitled.empty();
            for (const auto& w : d.windows)
                for (const auto& o : w.graphs)
                    if (o.path.empty() && iequals(o.untitled, g.untitled)) taken = true;
            if (taken) g.untitled = d.newGraph().untitled;
            else d.noteUntitled(g.untitled);
        }
        g.id = d.newTabId();
        d.showGraph(std::move(g), c.has("newwindow"));
    }});

    // SaveGraph [/id TAB] PATH: the current graph, which takes that file; with
    // /id a copy of that tab, whose own file and state stay as they are.
    r.add(CommandDef{"SaveGraph", 1, 1, {{"id", true}}, [&wb, &d](Interpreter&, const CommandArgs& c) {
        const std::string& written = c.words[0];
        DocPath p = resolve(wb, written, "SaveGraph");
        if (c.has("id")) {
            long long id = 0;
            Graph* g = parseWhole(c.arg("id"), id) ? d.graphTab(static_cast<int>(id)) : nullptr;
            if (!g) throw ScriptError("SaveGraph: there is no graph tab '" + c.arg("id") + "'");
            writeFile(wb, written, writeGraphCopy(*g));
            return;
        }
        Graph* g = d.currentGraph();
        if (!g) throw ScriptError("SaveGraph: no graph is open");
        writeFile(wb, written, writeGraph(*g));
        g->path = fullOf(wb, p.key);
        g->untitled.clear();
        g->modified = false;
    }});

    // GetGraphTabs([WINDOW]): the ids of the open graph tabs, or of that window's in tab order.
    r.add(FunctionDef{"GetGraphTabs", 0, 1, [&d](Interpreter&, const std::vector<Value>& a) {
        std::vector<std::string> out;
        if (!a.empty()) {
            for (const auto& g : d.window(argText(a, 0, "GetGraphTabs"), "Graph", "GetGraphTabs").graphs)
                out.push_back(std::to_string(g.id));
        } else {
            for (const auto& w : d.windows)
                for (const auto& g : w.graphs) out.push_back(std::to_string(g.id));
        }
        return textsOrEmpty(std::move(out));
    }});

    // GetWindowNames(['full']): the window titles; with 'full' one row a window,
    // TYPE<tab>ID<tab>TITLE<tab>POSITION ID.
    r.add(FunctionDef{"GetWindowNames", 0, 1, [&d](Interpreter&, const std::vector<Value>& a) {
        bool full = false;
        if (!a.empty()) {
            std::string opt = argText(a, 0, "GetWindowNames");
            if (!iequals(opt, "full")) throw ScriptError("GetWindowNames: unknown option '" + opt + "' (the option is 'full')");
            full = true;
        }
        std::vector<std::string> out;
        for (const auto& w : d.windows)
            out.push_back(full ? w.type + '\t' + std::to_string(w.id) + '\t' + w.title() + '\t' + std::to_string(w.posId)
                               : w.title());
        return textsOrEmpty(std::move(out));
    }});

    // GetFileExtensions(KIND): the extensions of a kind of file, without the dot.
    r.add(FunctionDef{"GetFileExtensions", 1, 1, [](Interpreter&, const std::vector<Value>& a) {
        static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
            {"Schematic", {"zqsch"}}, {"Graph", {"zqplt"}}, {"Data", {"zqdat"}}, {"Catalog", {"cat"}}};
        std::string kind = argText(a, 0, "GetFileExtensions");
        for (const auto& [k, ext] : table)
            if (iequals(k, kind)) return Value::texts(ext);
        throw ScriptError("GetFileExtensions: unknown kind of file '" + kind + "'");
    }});

    // PropValues2(PROP, WHICH, [FILTER]): PROP of the current schematic's
    // instances: all of them when WHICH is -1, else the selected ones; the
    // filter 'UNRESOLVED' keeps those whose symbol could not be found.
    // HANDLE and REF are the instance's handle and reference.
    r.add(FunctionDef{"PropValues2", 2, 3, [&d](Interpreter&, const std::vector<Value>& a) {
        std::string prop = argText(a, 0, "PropValues2");
        bool all = argNumber(a, 1, "PropValues2") == -1;
        bool unresolved = false;
        if (a.size() > 2 && !a[2].empty()) {
            std::string filter = a[2].textAt(0);
            if (iequals(filter, "UNRESOLVED")) unresolved = true;
            else if (!filter.empty()) throw HostFault("PropValues2: the filter '" + filter + "' is not modelled");
        }
        std::vector<std::string> out;
        const Schematic* s = d.currentSchematic();
        if (s)
            for (const auto& i : s->instances) {
                if (!all && !s->selected(i.handle)) continue;
                if (unresolved && !i.unresolved) continue;
                if (iequals(prop, "HANDLE")) out.push_back(std::to_string(i.handle));
                else if (const std::string* v = i.props.get(prop)) out.push_back(*v);
            }
        return textsOrEmpty(std::move(out));
    }});
}

}  // namespace vh
