// Data groups: Groups(), OpenGroup, the current group's vectors (`:name`), and
// the host's data file format.  docs/groups.md describes them.
#include "groups.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "../../lang/errors.h"
#include "../documents/documents.h"

namespace vh {

namespace {
// What the scenario sections of this family reach.
struct Scene {
    // The workbench, through whose files a scenario's file entries are read.
    Workbench& wb;
    // The groups that the scenario section loads into and saves from.
    DataGroups& data;
};
}  // namespace

using json = nlohmann::json;

// ---------------------------------------------------------------- model

const Value* DataGroup::vector(const std::string& n) const {
    // Names match without regard to case, and the first match wins.
    for (const auto& [k, v] : vectors)
        if (iequals(k, n)) return &v;
    return nullptr;
}

namespace {

// a's elements followed by b's, with a's units and divisions plus one at the join.
Value joined(const Value& a, const Value& b) {
    Value r;
    // The result is text if either side is text, with numbers read through textAt; otherwise
    // complex if either side is complex; otherwise real.
    if (a.isString() || b.isString()) {
        std::vector<std::string> t;
        for (std::size_t i = 0; i < a.size(); ++i) t.push_back(a.textAt(i));
        for (std::size_t i = 0; i < b.size(); ++i) t.push_back(b.textAt(i));
        r = Value::texts(std::move(t));
    } else if (a.isComplex() || b.isComplex()) {
        std::vector<double> re, im;
        for (const Value* v : {&a, &b})
            for (std::size_t i = 0; i < v->size(); ++i) re.push_back(v->real(i)), im.push_back(v->imag(i));
        r = Value::complexes(std::move(re), std::move(im));
    } else {
        std::vector<double> re = a.reals();
        re.insert(re.end(), b.reals().begin(), b.reals().end());
        r = Value::numbers(std::move(re));
    }
    // Units come from a alone, and b's units and divisions are dropped. Example: a of 3 points
    // without divisions and b of 2 give divisions [0, 3]; a of 100 points with [0, 50] gives [0,
    // 50, 100].
    r.setUnits(a.units());
    std::vector<std::size_t> divisions = a.divisions();
    // With no divisions, a counts as one run starting at 0, so that start is written before the
    // new run's start.
    if (divisions.empty()) divisions.push_back(0);
    divisions.push_back(a.size());
    r.setDivisions(std::move(divisions));
    return r;
}

}  // namespace

// A name new to this group is taken as it comes, keeping its own x link; an existing name gets the
// run's elements joined after its own.
void DataGroup::appendRun(const DataGroup& run) {
    for (const auto& [name, v] : run.vectors) {
        const Value* old = vector(name);
        // The links point at the shorter x vectors from before the join, so both sides lose them
        // here and are relinked below.
        Value plain = v;
        plain.setX(nullptr);
        if (!old) {
            set(name, v);
            continue;
        }
        Value o = *old;
        o.setX(nullptr);
        set(name, joined(o, plain));
    }
    // Link each joined vector to its joined x vector again.
    for (const auto& [name, xName] : xNames) {
        // Only this group's xNames are followed. A link is made only when the x vector is now as
        // long as the vector, and it holds a copy of the x vector.
        const Value* xv = vector(xName);
        for (auto& [k, v] : vectors)
            if (iequals(k, name) && xv && xv->size() == v.size()) v.setX(std::make_shared<const Value>(*xv));
    }
}

// A vector whose name matches without case is replaced, keeping its spelling and place; otherwise
// the new one is appended, so vectors keep the order they were first set.
void DataGroup::set(const std::string& n, const Value& v) {
    for (auto& [k, old] : vectors)
        if (iequals(k, n)) {
            old = v;
            return;
        }
    vectors.emplace_back(n, v);
}

// Every DataGroups starts with the group 'global', which close refuses to remove.
DataGroups::DataGroups() {
    DataGroup g;
    g.name = "global";
    groups.push_back(std::move(g));
}

DataGroup* DataGroups::find(const std::string& name) {
    for (auto& g : groups)
        if (iequals(g.name, name)) return &g;
    return nullptr;
}

const DataGroup* DataGroups::find(const std::string& name) const {
    for (const auto& g : groups)
        if (iequals(g.name, name)) return &g;
    return nullptr;
}

// current_ must name an open group; the result is the group found under that name.
DataGroup& DataGroups::current() { return *find(current_); }
const DataGroup& DataGroups::current() const { return *find(current_); }

void DataGroups::setCurrent(const std::string& name) {
    const DataGroup* g = find(name);
    if (!g) throw ScriptError("there is no data group '" + name + "'");
    current_ = g->name;
}

// Example: with groups global, a and b, and a current, the result is a, b, global.
std::vector<std::string> DataGroups::names() const {
    std::vector<std::string> out{current().name};
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        if (!iequals(it->name, current_)) out.push_back(it->name);
    return out;
}

// Looks in the current group first, then falls back to 'global'.
const Value* DataGroups::vector(const std::string& name) const {
    if (const Value* v = current().vector(name)) return v;
    return find("global")->vector(name);
}

// Groups with no file key never match, so an empty key is never reported in use.
bool DataGroups::inUse(const std::string& key) const {
    for (const auto& g : groups)
        if (!g.fileKey.empty() && g.fileKey == key) return true;
    return false;
}

// Example: with 'run' and 'run_2' open, the base 'run' gives 'run_3'.
std::string DataGroups::freeName(const std::string& base) const {
    if (!find(base)) return base;
    for (int n = 2;; ++n)
        if (!find(base + "_" + std::to_string(n))) return base + "_" + std::to_string(n);
}

// The group is renamed to a free name if needed, stored last and made current.
DataGroup& DataGroups::add(DataGroup g) {
    g.name = freeName(g.name);
    groups.push_back(std::move(g));
    current_ = groups.back().name;
    return groups.back();
}

void DataGroups::close(const std::string& name) {
    if (iequals(name, "global")) throw ScriptError("the group 'global' cannot be closed");
    for (auto it = groups.begin(); it != groups.end(); ++it)
        if (iequals(it->name, name)) {
            bool wasCurrent = iequals(current_, it->name);
            groups.erase(it);
            // Closing the current group makes the group now at the end of the list current.
            if (wasCurrent) current_ = groups.back().name;
            return;
        }
    throw ScriptError("there is no data group '" + name + "'");
}

// ---------------------------------------------------------------- data files

namespace {

// The exact first line that every data file must have.
const char* kDataHeader = "VELDRANE DATA 1";

// %.17g writes enough digits to read back the same double.
std::string number(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

// Succeeds only when the whole text is a number; an empty text or trailing characters fail.
bool readDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

// One record: fields joined by tabs and ending in a newline. The first field, the record kind, is
// written as it is and the rest go through escapeField.
std::string line(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '\t';
        out += i ? escapeField(fields[i]) : fields[i];
    }
    return out + "\n";
}

}  // namespace

// Writes the header, a group record and an optional title, then one record per vector: kind, name,
// units, then its elements. A complex element takes two fields, real then imaginary.
std::string writeDataFile(const DataGroup& g) {
    std::string out = std::string(kDataHeader) + "\n";
    out += line({"group", g.name});
    if (!g.title.empty()) out += line({"title", g.title});
    for (const auto& [name, v] : g.vectors) {
        std::vector<std::string> f{v.isString() ? "text" : v.isComplex() ? "complex" : "real", name, v.units()};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v.isString()) {
                f.push_back(v.str(i));
            } else {
                f.push_back(number(v.real(i)));
                if (v.isComplex()) f.push_back(number(v.imag(i)));
            }
        }
        out += line(f);
    }
    // x vectors and divisions after all vectors, so that they can name any of them.
    for (const auto& [name, xname] : g.xNames) out += line({"x", name, xname});
    // A divisions record is written only for vectors that have divisions.
    for (const auto& [name, v] : g.vectors) {
        if (!v.divisions().empty()) {
            std::vector<std::string> f{"divisions", name};
            for (auto d : v.divisions()) f.push_back(std::to_string(d));
            out += line(f);
        }
    }
    return out;
}

// Every error is prefixed with where and the line number counted from 1. Blank lines are skipped,
// and an x or divisions record must come after the vectors it names.
DataGroup readDataFile(const std::string& text, const std::string& where) {
    std::vector<std::string> lines = splitLines(text);
    if (lines.empty() || lines[0] != kDataHeader) throw ScriptError(where + " is not a data file");
    auto bad = [&where](std::size_t n, const std::string& what) {
        return ScriptError(where + " line " + std::to_string(n + 1) + ": " + what);
    };
    DataGroup g;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        if (lines[n].empty()) continue;
        auto f = splitFields(lines[n]);
        const std::string& kind = f[0];
        if (kind == "group" || kind == "title") {
            if (f.size() != 2) throw bad(n, "'" + kind + "' takes 1 field");
            (kind == "group" ? g.name : g.title) = f[1];
        } else if (kind == "real" || kind == "complex" || kind == "text") {
            if (f.size() < 3 || f[1].empty()) throw bad(n, "'" + kind + "' needs a name and units");
            // A second vector with the same name, in any case, is refused rather than replacing
            // the first.
            if (g.vector(f[1])) throw bad(n, "vector '" + f[1] + "' is given twice");
            Value v;
            if (kind == "text") {
                v = Value::texts(std::vector<std::string>(f.begin() + 3, f.end()));
            } else {
                std::vector<double> nums;
                for (std::size_t i = 3; i < f.size(); ++i) {
                    double d = 0;
                    if (!readDouble(f[i], d)) throw bad(n, "'" + f[i] + "' is not a number");
                    nums.push_back(d);
                }
                if (kind == "real") {
                    v = Value::numbers(std::move(nums));
                } else {
                    // Complex values come as real, imaginary pairs, e.g. 1 0 0 1 for 1 and i.
                    if (nums.size() % 2) throw bad(n, "a complex vector needs pairs of numbers");
                    v = Value::complexPairs(nums);
                }
            }
            v.setUnits(f[2]);
            g.vectors.emplace_back(f[1], std::move(v));
        } else if (kind == "x") {
            if (f.size() != 3) throw bad(n, "'x' takes a vector and its x vector");
            const Value* xv = g.vector(f[2]);
            if (!g.vector(f[1]) || !xv) throw bad(n, "'x' names a vector that is not in the file");
            // The x vector's values are copied once and shared by every vector that the record
            // names.
            auto x = std::make_shared<const Value>(*xv);
            for (auto& [k, v] : g.vectors)
                if (iequals(k, f[1])) v.setX(x);
            // The link is kept by name so that writeDataFile and appendRun can restore it.
            g.xNames.emplace_back(f[1], f[2]);
        } else if (kind == "divisions") {
            if (f.size() < 2 || !g.vector(f[1])) throw bad(n, "'divisions' names a vector that is not in the file");
            for (auto& [k, v] : g.vectors)
                if (iequals(k, f[1])) {
                    std::vector<std::size_t> divisions;
                    for (std::size_t i = 2; i < f.size(); ++i) {
                        double d = 0;
                        // Each start must be a whole number from 0 to the vector's length.
                        if (!readDouble(f[i], d) || d < 0 || std::floor(d) != d || d > static_cast<double>(v.size()))
                            throw bad(n, "'" + f[i] + "' is not a division start");
                        divisions.push_back(static_cast<std::size_t>(d));
                    }
                    v.setDivisions(std::move(divisions));
                }
        } else {
            throw bad(n, "unknown record '" + kind + "'");
        }
    }
    // A file without a group record, or with an empty group name, is refused.
    if (g.name.empty()) throw ScriptError(where + " names no group");
    return g;
}

// ---------------------------------------------------------------- built-ins

void registerGroups(Registry& r, Workbench& wb, Interpreter& in, DataGroups& data) {
    // Reading :name goes through the current group and then 'global'; assigning one always writes
    // to the current group.
    in.groupVector = [&data](const std::string& name) { return data.vector(name); };
    in.setGroupVector = [&data](const std::string& name, Value v) { data.current().set(name, v); };
    // Lets the workbench ask whether any open group was read from a file key.
    wb.fileInUse = [&data](const std::string& key) { return data.inUse(key); };

    // Groups(): the current group first, then the others, newest first.
    r.add(FunctionDef{"Groups", 0, 0, [&data](Interpreter&, const std::vector<Value>&) { return Value::texts(data.names()); }});
    // SetGroup NAME: makes that open group current.
    r.add(CommandDef{"SetGroup", 1, 1, {}, [&data](Interpreter&, const CommandArgs& c) { data.setCurrent(c.words[0]); }});

    // OpenGroup [/purge] PATH: reads a data file into a new group, which becomes
    // current and keeps the file in use.  A group already open from that file is
    // made current, or with /purge closed first and read afresh.
    r.add(CommandDef{"OpenGroup", 1, 1, {{"purge"}}, [&wb, &data](Interpreter&, const CommandArgs& c) {
        const std::string& written = c.words[0];
        // The path is translated and reduced to a file key, which is what the groups compare to
        // find a file already open.
        std::string key = wb.files.key(wb.translate(written));
        const std::string* text = wb.files.read(key);
        // An unreadable file fails even when a group read from it is still open.
        if (!text) throw ScriptError("OpenGroup: cannot open '" + written + "'");
        for (const auto& g : data.groups)
            if (g.fileKey == key) {
                if (!c.has("purge")) {
                    data.setCurrent(g.name);
                    return;
                }
                // The loop stops straight after, since close changes the list that the loop walks.
                data.close(g.name);
                break;
            }
        // The new group takes its name from the file's group record, with a _2, _3 suffix if that
        // name is taken, and becomes current.
        DataGroup g = readDataFile(*text, "OpenGroup: '" + written + "'");
        g.file = wb.files.full(key);
        g.fileKey = key;
        data.add(std::move(g));
    }});
}

// ---------------------------------------------------------------- scenarios

namespace {

// Declared ahead because vectorWithAttributes reads its values through it.
Value vectorValue(const json& j, const std::string& where);

// A vector with its attributes: {"values": [...], "imag": [...], "units": "V",
// "x": "time", "divisions": [0, 50]}; `x` names another vector of the group,
// linked once every vector is read (`xLinks`).
Value vectorWithAttributes(const json& j, const std::string& where, std::string& xName) {
    // Any key other than values, imag, units, x, divisions and physType is an error, so a misspelt
    // attribute does not pass unnoticed.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "values" && it.key() != "imag" && it.key() != "units" && it.key() != "x" && it.key() != "divisions" &&
            it.key() != "physType")
            throw std::runtime_error(where + ": unknown key \"" + it.key() + "\"");
    if (!j.contains("values")) throw std::runtime_error(where + ": a vector object needs \"values\"");
    Value v = vectorValue(j["values"], where + ".values");
    if (j.contains("imag")) {
        const json& im = j["imag"];
        // imag needs the values to be numbers, and exactly as many of them; the two lists become
        // one complex vector.
        if (!im.is_array() || im.size() != v.size() || !v.isNumber())
            throw std::runtime_error(where + ".imag: expected as many numbers as the values");
        std::vector<double> re(v.size()), ii(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            v.numberAt(i, re[i]);
            if (!im[i].is_number()) throw std::runtime_error(where + ".imag: expected numbers");
            ii[i] = im[i].get<double>();
        }
        v = Value::complexes(std::move(re), std::move(ii));
    }
    if (j.contains("units")) {
        if (!j["units"].is_string()) throw std::runtime_error(where + ".units: expected a text");
        v.setUnits(j["units"].get<std::string>());
    }
    if (j.contains("physType")) {
        // After the units: a type the units cannot give ("Logic").
        if (!j["physType"].is_string()) throw std::runtime_error(where + ".physType: expected a text");
        v.setPhysType(j["physType"].get<std::string>());
    }
    if (j.contains("x")) {
        if (!j["x"].is_string()) throw std::runtime_error(where + ".x: expected the name of a vector of the group");
        // Only the name is kept here; the caller links it once every vector of the group is in.
        xName = j["x"].get<std::string>();
    }
    if (j.contains("divisions")) {
        const json& d = j["divisions"];
        if (!d.is_array()) throw std::runtime_error(where + ".divisions: expected a list of start indexes");
        std::vector<std::size_t> divisions;
        for (const auto& e : d) {
            // Starts must be non-negative integers, no larger than the length, and strictly
            // rising. On 100 values, [0, 50] passes, while [50, 50] and [0, 200] fail.
            if (!e.is_number_unsigned() || e.get<std::size_t>() > v.size() ||
                (!divisions.empty() && e.get<std::size_t>() <= divisions.back()))
                throw std::runtime_error(where + ".divisions: expected rising start indexes within the vector");
            divisions.push_back(e.get<std::size_t>());
        }
        v.setDivisions(std::move(divisions));
    }
    return v;
}

Value vectorValue(const json& j, const std::string& where) {
    // A single text or number becomes a one-element vector; an empty list gives a default Value.
    if (j.is_string()) return Value::text(j.get<std::string>());
    if (j.is_number()) return Value::number(j.get<double>());
    if (j.is_array()) {
        if (j.empty()) return Value();
        std::vector<std::string> s;
        std::vector<double> n;
        for (const auto& e : j) {
            // The first element fixes the kind: [1, 2] and ["a"] pass, while [1, "a"] fails.
            if (e.is_string() && n.empty()) s.push_back(e.get<std::string>());
            else if (e.is_number() && s.empty()) n.push_back(e.get<double>());
            else throw std::runtime_error(where + ": a vector holds only texts or only numbers");
        }
        return s.empty() ? Value::numbers(std::move(n)) : Value::texts(std::move(s));
    }
    throw std::runtime_error(where + ": expected a text, a number or a list of them");
}


// A scenario's vectors for group g: {"name": value or {"values", "x"...}}.
void loadVectorsOf(DataGroup& g, const json& vectors, const std::string& where) {
    if (!vectors.is_object()) throw std::runtime_error(where + ": expected an object");
    // Links wait until all vectors are set, so x may name a vector listed later in the object.
    std::vector<std::pair<std::string, std::string>> links;
    for (auto it = vectors.begin(); it != vectors.end(); ++it) {
        std::string vw = where + "." + it.key();
        std::string xName;
        // A name already in the group is replaced and keeps its place.
        g.set(it.key(), it.value().is_object() ? vectorWithAttributes(it.value(), vw, xName) : vectorValue(it.value(), vw));
        if (!xName.empty()) links.emplace_back(it.key(), xName);
    }
    for (const auto& [name, xName] : links) {
        const Value* xv = g.vector(xName);
        if (!xv) throw std::runtime_error(where + "." + name + ".x: the group has no vector '" + xName + "'");
        for (auto& [k, v] : g.vectors)
            if (iequals(k, name)) {
                // An x vector must be exactly as long as the vector it serves.
                if (v.size() != xv->size())
                    throw std::runtime_error(where + "." + name + ".x: '" + xName + "' is not as long as the vector");
                v.setX(std::make_shared<const Value>(*xv));
            }
        // The link is recorded by name so it survives writeDataFile and appendRun.
        g.xNames.emplace_back(name, xName);
    }
}

void loadGroups(const Scene& h, const json& list) {
    if (!list.is_array()) throw std::runtime_error("groups: expected a list of groups");
    DataGroups& data = h.data;
    std::string current;
    for (std::size_t n = 0; n < list.size(); ++n) {
        const json& j = list[n];
        std::string where = "groups[" + std::to_string(n) + "]";
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            throw std::runtime_error(where + ": a group is an object with a \"name\"");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "name" && it.key() != "title" && it.key() != "file" && it.key() != "current" && it.key() != "vectors")
                throw std::runtime_error(where + ": unknown key \"" + it.key() + "\"");
        std::string name = j["name"].get<std::string>();
        // 'global' always exists and may be listed to fill it. Any other name already open,
        // including one given earlier in the list, is refused.
        DataGroup* g = data.find(name);
        if (g && !iequals(name, "global")) throw std::runtime_error(where + ": group '" + name + "' is given twice");
        if (!g) {
            DataGroup fresh;
            fresh.name = name;
            // add makes each new group current in turn; the final choice is settled after the
            // loop.
            g = &data.add(std::move(fresh));
        }
        if (j.contains("title")) {
            if (!j["title"].is_string()) throw std::runtime_error(where + ".title: expected a text");
            g->title = j["title"].get<std::string>();
        }
        if (j.contains("file")) {
            if (!j["file"].is_string()) throw std::runtime_error(where + ".file: expected a text");
            try {
                // The file key is kept even when the file cannot be read; only a readable file
                // adds vectors.
                g->fileKey = h.wb.files.key(h.wb.translate(j["file"].get<std::string>()));
                g->file = h.wb.files.full(g->fileKey);
                // A data file that the scenario's files hold gives the group its
                // vectors (large waveforms need not be written inline).
                if (const std::string* text = h.wb.files.read(g->fileKey)) {
                    DataGroup read = readDataFile(*text, where + ".file");
                    // The file's vectors are set before any inline vectors, so an inline vector
                    // with the same name replaces the file's.
                    for (auto& [name, v] : read.vectors) g->set(name, v);
                    g->xNames.insert(g->xNames.end(), read.xNames.begin(), read.xNames.end());
                    if (g->title.empty()) g->title = read.title;
                }
            } catch (const ScriptError& e) {
                // Errors from path translation or the data file are rethrown with the scenario
                // path in front.
                throw std::runtime_error(where + ".file: " + e.what());
            }
        }
        if (j.contains("vectors")) loadVectorsOf(*g, j["vectors"], where + ".vectors");
        if (j.contains("current")) {
            if (!j["current"].is_boolean()) throw std::runtime_error(where + ".current: expected true or false");
            // If several groups are marked current, the last one wins.
            if (j["current"].get<bool>()) current = g->name;
        }
    }
    // The group marked current, else the last one opened.
    data.setCurrent(current.empty() ? data.groups.back().name : current);
}

// Saves every group in list order with whether it is current, its title, file path and vectors;
// runLabels appear only when the group has some.
json groupsJson(const DataGroups& data) {
    json out = json::array();
    for (const auto& g : data.groups) {
        json vectors = json::object();
        for (const auto& [k, v] : g.vectors) vectors[k] = valueJson(v);
        json entry{{"name", g.name}, {"current", iequals(g.name, data.currentName())}, {"title", g.title},
                   {"file", g.file}, {"vectors", vectors}};
        if (!g.runLabels.empty()) entry["runLabels"] = g.runLabels;
        out.push_back(entry);
    }
    return out;
}

}  // namespace

// Gives other files loadVectorsOf with the same rules.
void loadGroupVectors(DataGroup& g, const json& vectors, const std::string& where) { loadVectorsOf(g, vectors, where); }

void addGroupScenario(Family& f, DataGroups& data) {
    // Scene holds references, so the copies captured by the section's lambdas reach the live
    // workbench and DataGroups.
    Scene h{f.wb, data};

    // In the 'groups' section, the first function loads a scenario's list and the second writes
    // the current state back.
    f.sections["groups"] = Section{[h](const json& j) { loadGroups(h, j); },
                                            [h]() { return groupsJson(h.data); }};
}

}  // namespace vh

namespace vh {

void addGroupsFamily(Family& f) {
    // The family's shared DataGroups, so the interpreter hooks, built-ins and scenario section all
    // work on one set of groups.
    DataGroups& data = f.models.get<DataGroups>();
    registerGroups(f.registry, f.wb, f.interp, data);
    addGroupScenario(f, data);
}

}  // namespace vh
