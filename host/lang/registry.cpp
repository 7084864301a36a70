/*
 * Keeps the tables of host commands and functions, keyed by lower-cased name so lookups ignore
 * case, and gives built-ins helpers to read their arguments. Adding a definition replaces any
 * earlier one under the same key and raises the generation, so callers holding a looked-up
 * definition know to fetch it again. Lookups return pointers into the maps or null when the name
 * is unknown.
 */
#include "registry.h"

#include "errors.h"

namespace vh {

// Compares exactly, so `sw` must already be lower case, as the stored switch names are; the first
// match wins.
bool CommandArgs::has(const std::string& sw) const {
    for (const auto& s : switches)
        if (s.name == sw) return true;
    return false;
}

std::string CommandArgs::arg(const std::string& sw) const {
    for (const auto& s : switches)
        if (s.name == sw) return s.arg;
    return "";
}

void Registry::add(CommandDef def) {
    // Switch names are lowered here so that they match the lower-case names that CommandArgs
    // holds.
    for (auto& s : def.switches) s.name = lower(s.name);
    std::string key = lower(def.name);
    commands_[key] = std::move(def);
    // Raised on replacement as well as on a new name.
    ++generation_;
}

void Registry::add(FunctionDef def) {
    std::string key = lower(def.name);
    functions_[key] = std::move(def);
    ++generation_;
}

const CommandDef* Registry::command(const std::string& name) const {
    auto it = commands_.find(lower(name));
    return it == commands_.end() ? nullptr : &it->second;
}

const FunctionDef* Registry::function(const std::string& name) const {
    auto it = functions_.find(lower(name));
    return it == functions_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::commandNames() const {
    std::vector<std::string> v;
    // Gives each name as it was first written in its definition, ordered by lower-case key.
    for (const auto& [k, d] : commands_) v.push_back(d.name);
    return v;
}

std::vector<std::string> Registry::functionNames() const {
    std::vector<std::string> v;
    for (const auto& [k, d] : functions_) v.push_back(d.name);
    return v;
}

std::string argText(const std::vector<Value>& a, std::size_t i, const char* fn) {
    // `i` counts from 0 but the message counts from 1: a missing first argument reads "argument 1
    // is empty". Only the first element of a vector argument is used.
    if (i >= a.size() || a[i].empty()) throw ScriptError(std::string(fn) + ": argument " + std::to_string(i + 1) + " is empty");
    return a[i].textAt(0);
}

double argNumber(const std::vector<Value>& a, std::size_t i, const char* fn) {
    if (i >= a.size() || a[i].empty()) throw ScriptError(std::string(fn) + ": argument " + std::to_string(i + 1) + " is empty");
    double d = 0;
    // A text argument is parsed whole, so "10k" gives 10000 but "10 k" fails.
    if (!a[i].numberAt(0, d)) throw ScriptError(std::string(fn) + ": argument " + std::to_string(i + 1) + " is not a number");
    return d;
}

}  // namespace vh
