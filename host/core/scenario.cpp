/*
 * Runs one scenario: parses its JSON, prepares a fresh Host from the set-up keys, runs its steps,
 * and matches the host's record against the "expect" object. ScenarioAnswerer hands out prepared
 * dialog answers in strict order, and its leftovers become the record's unusedAnswers. jsonValue
 * and stringMap turn set-up JSON into interpreter values and string maps, and reject any other
 * shape with a message naming the key. Set-up must come before host.ready(), and the answerer must
 * be installed before any step runs. A failure to load or run ends up in loadError, while
 * mismatches go to diffs.
 */
#include "scenario.h"

#include "../services/graphs/svg.h"
#include "../services/symbols/symbol_svg.h"

#include <deque>
#include <stdexcept>

#include "../lang/errors.h"
#include "host.h"
#include "match.h"

namespace vh {

using json = nlohmann::json;

namespace {

// Answers dialogs from the scenario's list, in order.
class ScenarioAnswerer : public Answerer {
public:
    // Every answer is checked when the scenario loads, so a malformed list fails before any step
    // runs rather than partway through.
    explicit ScenarioAnswerer(const json& answers) {
        for (const auto& a : answers) {
            if (!a.is_object() || !a.contains("dialog") || !a["dialog"].is_string() || !a.contains("answer"))
                throw std::runtime_error("answers: each item needs \"dialog\" and \"answer\"");
            queue_.push_back(a);
        }
    }
    // Answers are consumed strictly in order, and dialog names are compared case-insensitively. A
    // dialog shown out of turn is a HostFault, not a skip to a later answer.
    json answer(const std::string& dialog, const json&) override {
        if (queue_.empty()) throw HostFault("dialog " + dialog + " has no prepared answer");
        const json& next = queue_.front();
        if (!iequals(next["dialog"].get<std::string>(), dialog))
            throw HostFault("dialog " + dialog + " shown, but the next answer is for " + next["dialog"].get<std::string>());
        json a = next["answer"];
        queue_.pop_front();
        return a;
    }
    // The answers never asked for, in their original order, as a JSON array.
    json left() const { return json(std::vector<json>(queue_.begin(), queue_.end())); }

private:
    std::deque<json> queue_;
};

// A list must be non-empty to have a type, and its first element fixes that type. ["a","b"] gives
// texts, [1,2] gives numbers, and ["a",1] throws. An empty list gives the default Value. Booleans,
// null and objects are rejected.
Value jsonValue(const json& j, const std::string& where) {
    if (j.is_string()) return Value::text(j.get<std::string>());
    if (j.is_number()) return Value::number(j.get<double>());
    if (j.is_array()) {
        if (j.empty()) return Value();
        bool strings = j[0].is_string();
        std::vector<std::string> s;
        std::vector<double> n;
        for (const auto& e : j) {
            if (strings && e.is_string()) s.push_back(e.get<std::string>());
            else if (!strings && e.is_number()) n.push_back(e.get<double>());
            else throw std::runtime_error(where + ": a vector holds only texts or only numbers");
        }
        return strings ? Value::texts(std::move(s)) : Value::numbers(std::move(n));
    }
    throw std::runtime_error(where + ": expected a text, a number or a list of them");
}

// Every value must be a string. The error names the full key, for example "system.X: expected a
// text".
std::map<std::string, std::string> stringMap(const json& j, const std::string& key) {
    if (!j.is_object()) throw std::runtime_error(key + ": expected an object");
    std::map<std::string, std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_string()) throw std::runtime_error(key + "." + it.key() + ": expected a text");
        out[it.key()] = it.value().get<std::string>();
    }
    return out;
}

const std::set<std::string>& baseKeys() {
    static const std::set<std::string> keys = {"description", "options", "globals", "files", "system",
                                               "paths",       "answers", "run",     "expect"};
    return keys;
}

}  // namespace

// Keys are rejected unless they are base keys or are claimed by one of the host's sections, which
// catches misspelt keys.
void applySetup(Host& host, const json& sc) {
    if (!sc.is_object()) throw std::runtime_error("a scenario is a JSON object");
    for (auto it = sc.begin(); it != sc.end(); ++it)
        if (!baseKeys().count(it.key()) && !host.sections.count(it.key()))
            throw std::runtime_error("unknown scenario key \"" + it.key() + "\"");
    if (sc.contains("system"))
        for (const auto& [k, v] : stringMap(sc["system"], "system")) host.wb.system[lower(k)] = v;
    if (sc.contains("paths"))
        for (const auto& [k, v] : stringMap(sc["paths"], "paths")) host.wb.paths[lower(k)] = v;
    if (sc.contains("options"))
        for (const auto& [k, v] : stringMap(sc["options"], "options")) host.wb.setOption(k, v, false);
    if (sc.contains("globals")) {
        if (!sc["globals"].is_object()) throw std::runtime_error("globals: expected an object");
        for (auto it = sc["globals"].begin(); it != sc["globals"].end(); ++it)
            host.interp.setGlobal(it.key(), jsonValue(it.value(), "globals." + it.key()));
    }
    if (sc.contains("files")) {
        // A file is its text, or a list of its lines (each ended by a line feed).
        json files = sc["files"];
        if (files.is_object())
            for (auto it = files.begin(); it != files.end(); ++it) {
                if (!it.value().is_array()) continue;
                std::string text;
                for (const auto& line : it.value()) {
                    if (!line.is_string()) throw std::runtime_error("files." + it.key() + ": expected a text or a list of lines");
                    text += line.get<std::string>() + "\n";
                }
                it.value() = text;
            }
        for (const auto& [k, v] : stringMap(files, "files")) {
            try {
                // The files are written after system, paths and options are applied. A ScriptError
                // from the write is rethrown as a set-up error naming the file's key.
                host.wb.files.write(host.wb.translate(k), v, true);
            } catch (const ScriptError& e) {
                throw std::runtime_error("files." + k + ": " + e.what());
            }
        }
    }
    // A section's loader runs only when the scenario holds its key and the section has a loader.
    for (auto& [name, section] : host.sections)
        if (sc.contains(name) && section.load) section.load(sc[name]);
}

ScenarioOutcome runScenario(const std::string& libraryPath, const std::string& text, Coverage* coverage,
                            const Limits* limits, std::map<std::string, std::string>* pictures) {
    ScenarioOutcome out;
    json sc;
    try {
        // Text that is not valid JSON returns early, with only loadError set.
        sc = json::parse(text);
    } catch (const std::exception& e) {
        out.loadError = std::string("not valid JSON: ") + e.what();
        return out;
    }
    try {
        Host host(libraryPath);
        // Line coverage is collected only when the caller supplies a map to merge it into.
        host.interp.coverage = coverage != nullptr;
        if (limits) host.interp.limits = *limits;
        applySetup(host, sc);
        host.ready();
        ScenarioAnswerer answers(sc.contains("answers") ? sc["answers"] : json::array());
        host.wb.answerer = &answers;
        // The snapshot is taken after the scenario's own files have been written, so it includes
        // them.
        host.wb.files.snapshot();
        json run = sc.contains("run") ? sc["run"] : json::array();
        if (!run.is_array()) throw std::runtime_error("run: expected a list");
        // A string step is a command line. A one-key object naming a registered step calls that
        // step with the key's value. Anything else ends the run as a load error.
        for (const auto& step : run) {
            if (step.is_string()) {
                host.runLine(step.get<std::string>());
            } else if (step.is_object() && step.size() == 1 && host.steps.count(step.begin().key())) {
                try {
                    host.steps.at(step.begin().key())(step.begin().value());
                } catch (const HostFault& e) {
                    host.onError("", 0, e.what());
                } catch (const ScriptError& e) {
                    host.onError("", 0, e.what());
                }
            } else {
                throw std::runtime_error("run: unknown step " + step.dump());
            }
        }
        out.record = host.record();
        out.record["unusedAnswers"] = answers.left();
        if (pictures) {
            for (const auto& w : host.desktop.windows)
                for (const auto& g : w.graphs) (*pictures)["graph" + std::to_string(g.id) + ".svg"] = graphSvg(g);
            addSymbolPictures(host.models.get<SymbolLibrary>(), host.desktop, *pictures);
        }
        // Coverage accumulates across scenarios, because line sets are merged into the caller's
        // map rather than replacing it.
        if (coverage)
            for (const auto& [s, lines] : host.interp.covered) (*coverage)[s].insert(lines.begin(), lines.end());
        // Errors and unused answers fail a scenario unless it expects them.
        json expect = sc.contains("expect") ? sc["expect"] : json::object();
        if (!expect.is_object()) throw std::runtime_error("expect: expected an object");
        // Both default to empty arrays, and arrays must match in length. Any recorded error or
        // leftover answer therefore becomes a diff unless the scenario lists it.
        if (!expect.contains("errors")) expect["errors"] = json::array();
        if (!expect.contains("unusedAnswers")) expect["unusedAnswers"] = json::array();
        matchJson(expect, out.record, "", out.diffs);
    } catch (const std::exception& e) {
        // This also catches set-up errors thrown by applySetup and a "run" or "expect" of the
        // wrong type, so none of them escape runScenario.
        out.loadError = e.what();
    }
    return out;
}

}  // namespace vh
