// WriteImportedModels: the definitions a netlist uses but does not hold,
// copied from the model index (docs/netlist.md, docs/models.md).
#include <algorithm>
#include <cctype>
#include <set>

#include "../../lang/errors.h"
#include "../../lang/value.h"
#include "libraries.h"

namespace vh {

namespace {

// A name a netlist uses: a subcircuit (an X line) or a .model.
struct Use {
    std::string name;
    bool subckt = false;
};

bool sameUse(const Use& a, const Use& b) { return a.subckt == b.subckt && iequals(a.name, b.name); }

// Where an instance line's nodes and model names end: its parameters, or the
// pin-name note of a subcircuit call.
bool endsNames(const std::string& w) { return spiceParamsWord(w) || iequals(w, "pinnames:"); }

std::string unquoted(std::string w) {
    if (w.size() >= 2 && (w.front() == '"' || w.front() == '\'') && w.back() == w.front()) w = w.substr(1, w.size() - 2);
    return w;
}

// The definitions held and the names used by a run of statements.  A device
// line (one that starts with a letter) uses, for X, its last word before the
// parameters as a subcircuit; for any other letter each of those words that is
// not a number as a .model (nodes that are not models are found nowhere).
void scan(const std::vector<SpiceStatement>& st, std::size_t from, std::size_t to, std::vector<Use>& defined, std::vector<Use>& used,
          std::vector<std::string>* includes) {
    for (std::size_t i = from; i < to; ++i) {
        auto w = spiceWords(st[i].text);
        if (w.empty()) continue;
        std::string key = lower(w[0]);
        if ((key == ".model" || key == ".subckt") && w.size() > 1) {
            defined.push_back(Use{w[1], key == ".subckt"});
            continue;
        }
        if ((key == ".inc" || key == ".include" || key == ".lib") && w.size() > 1 && includes) {
            includes->push_back(unquoted(w[1]));
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(w[0][0]))) continue;
        std::vector<std::string> names;
        for (std::size_t k = 1; k < w.size() && !endsNames(w[k]); ++k) names.push_back(w[k]);
        if (names.empty()) continue;
        if (key[0] == 'x') {
            used.push_back(Use{names.back(), true});
            continue;
        }
        for (const auto& n : names) {
            double v = 0;
            if (!parseNumber(n, v)) used.push_back(Use{n, false});
        }
    }
}

bool among(const std::vector<Use>& list, const Use& u) {
    return std::any_of(list.begin(), list.end(), [&u](const Use& x) { return sameUse(x, u); });
}

// A definition found in a library: its text as it stands and what it uses.
struct Found {
    std::string text;
    std::vector<Use> uses;
};

// The top-level definition of `u` in a library's text: from its statement to
// the end of the statement (a .model) or of its .ends (a .subckt).
bool findIn(const std::string& text, const Use& u, Found& out) {
    std::optional<SpiceError> err;
    auto st = spiceStatements(text, err);
    if (err) return false;
    int depth = 0;
    for (std::size_t i = 0; i < st.size(); ++i) {
        auto w = spiceWords(st[i].text);
        std::string key = w.empty() ? "" : lower(w[0]);
        if (key == ".ends") {
            --depth;
            continue;
        }
        bool here = depth == 0 && w.size() > 1 && iequals(w[1], u.name) && key == (u.subckt ? ".subckt" : ".model");
        if (key == ".subckt") ++depth;
        if (!here) continue;
        std::size_t last = i;
        if (u.subckt) {
            int d = 1;
            while (d > 0 && ++last < st.size()) {
                auto lw = spiceWords(st[last].text);
                std::string lk = lw.empty() ? "" : lower(lw[0]);
                if (lk == ".subckt") ++d;
                if (lk == ".ends") --d;
            }
            if (last >= st.size()) return false;
            std::vector<Use> inner;
            scan(st, i + 1, last, inner, out.uses, nullptr);
            out.uses.erase(std::remove_if(out.uses.begin(), out.uses.end(), [&inner](const Use& x) { return among(inner, x); }),
                           out.uses.end());
        }
        auto lines = splitLines(text);
        for (int n = st[i].line; n <= st[last].lastLine && n <= static_cast<int>(lines.size()); ++n) out.text += lines[n - 1] + "\n";
        return true;
    }
    return false;
}

}  // namespace

void registerImportedModels(Registry& r, Workbench& wb, ModelLibraries& m) {
    // WriteImportedModels NETLIST FILE: the .model and .subckt definitions the
    // netlist uses but neither holds nor includes, as they stand in the first
    // native library of the model index that defines them (and those they use
    // in turn), written to FILE in the order first used.  None: nothing is
    // written.
    r.add(CommandDef{"WriteImportedModels", 2, 2, {}, [&wb, &m](Interpreter&, const CommandArgs& c) {
        auto named = [](const ScriptError& e) { return ScriptError(std::string("WriteImportedModels: ") + e.what()); };
        std::string netKey;
        const std::string* netlist = nullptr;
        try {
            netKey = wb.files.key(wb.translate(c.words[0]));
            netlist = wb.files.read(netKey);
        } catch (const ScriptError& e) {
            throw named(e);
        }
        if (!netlist) throw ScriptError("WriteImportedModels: cannot read netlist '" + c.words[0] + "'");
        // The first line of a netlist is its title.
        std::string body = netlist->substr(std::min(netlist->size(), netlist->find('\n') == std::string::npos ? netlist->size()
                                                                                                               : netlist->find('\n') + 1));
        std::optional<SpiceError> err;
        auto st = spiceStatements(body, err);
        if (err)
            throw ScriptError("WriteImportedModels: " + wb.files.full(netKey) + " line " + std::to_string(err->line + 1) + ": " + err->message);
        std::vector<Use> defined, wanted;
        std::vector<std::string> includes;
        scan(st, 0, st.size(), defined, wanted, &includes);
        // Files the netlist includes (beside it, or as written) define what they hold.
        std::string folder = wb.files.full(netKey);
        folder = folder.substr(0, folder.find_last_of("/\\") + 1);
        std::set<std::string> seen;
        for (std::size_t i = 0; i < includes.size(); ++i) {
            std::string path = wb.translate(includes[i]);
            bool absolute = (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '/' || path[0] == '\\'));
            const std::string* text = nullptr;
            try {
                std::string k = wb.files.key(absolute ? path : folder + path);
                if (!seen.insert(k).second) continue;
                text = wb.files.read(k);
            } catch (const ScriptError&) {
            }
            if (!text) continue;
            std::optional<SpiceError> e;
            auto inc = spiceStatements(*text, e);
            std::vector<Use> ignored;
            if (!e) scan(inc, 0, inc.size(), defined, ignored, &includes);
        }
        std::vector<Use> done;
        std::string out;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            const Use u = wanted[i];
            if (among(defined, u) || among(done, u)) continue;
            done.push_back(u);
            for (const auto& f : m.index) {
                if (f.lib.dravoni) continue;
                bool listed = std::any_of(f.lib.models.begin(), f.lib.models.end(),
                                          [&u](const SpiceModel& x) { return x.subckt == u.subckt && iequals(x.name, u.name); });
                const std::string* text = listed ? wb.files.read(f.key) : nullptr;
                Found found;
                if (!text || !findIn(*text, u, found)) continue;
                out += found.text;
                wanted.insert(wanted.end(), found.uses.begin(), found.uses.end());
                break;
            }
        }
        if (out.empty()) return;
        try {
            wb.files.write(wb.translate(c.words[1]), out);
        } catch (const ScriptError& e) {
            throw named(e);
        }
    }});
}

}  // namespace vh
