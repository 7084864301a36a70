/*
 * Implements the workbench's record and option methods, plus text and JSON helpers. echo and ask
 * append to the run record, and ask needs an answerer to be set. Options are looked up by
 * lower-cased name: a temporary value first, then the stored one, then the default. The helpers
 * split text into lines, read whole numbers and write values and dialog arguments as the record
 * shows them.
 */
#include "workbench.h"

#include <cmath>

namespace vh {

void Workbench::echo(const std::string& line) {
    record.echo.push_back(line);
    if (echoSink) echoSink(line);
}

json Workbench::ask(const std::string& dialog, const json& args) {
    if (!answerer) throw HostFault("dialog " + dialog + " shown with nobody to answer it");
    json a = answerer->answer(dialog, args);
    record.dialogs.push_back(json{{"dialog", dialog}, {"args", args}, {"answer", a}});
    return a;
}

std::string Workbench::option(const std::string& name) const {
    std::string k = lower(name);
    auto t = tempOptions.find(k);
    if (t != tempOptions.end()) return t->second;
    auto it = options.find(k);
    if (it != options.end()) return it->second;
    auto d = optionDefaults.find(k);
    return d == optionDefaults.end() ? std::string() : d->second;
}

bool Workbench::hasOption(const std::string& name) const {
    std::string k = lower(name);
    return tempOptions.count(k) || options.count(k) || optionDefaults.count(k);
}

void Workbench::setOption(const std::string& name, const std::string& value, bool temp) {
    std::string k = lower(name);
    if (temp) {
        tempOptions[k] = value;
        return;
    }
    // A stored set drops any temporary value, so the new stored value is the one that option()
    // returns.
    tempOptions.erase(k);
    options[k] = value;
    // emplace keeps the spelling first given, so setting the option again with different case
    // leaves the recorded name as it was.
    optionNames.emplace(k, name);
}

void Workbench::unsetOption(const std::string& name) {
    std::string k = lower(name);
    // The defaults are not touched, so option() afterwards still returns the default when there is
    // one.
    tempOptions.erase(k);
    options.erase(k);
}

std::string Workbench::translate(const std::string& path) const {
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '%') {
            std::size_t j = path.find('%', i + 1);
            if (j != std::string::npos) {
                auto it = logical.find(lower(path.substr(i + 1, j - i - 1)));
                if (it != logical.end()) {
                    out += it->second;
                    i = j + 1;
                    continue;
                }
            }
        }
        // For an unknown name or a lone '%', only the '%' is copied and the scan goes on after it.
        // With only B known, "%A%B%" gives "%A" followed by B's path.
        out.push_back(path[i++]);
    }
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (p < text.size()) {
        auto nl = text.find('\n', p);
        std::string l = text.substr(p, nl == std::string::npos ? std::string::npos : nl - p);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
        if (nl == std::string::npos) break;
        p = nl + 1;
    }
    return out;
}

bool parseWhole(const std::string& text, long long& out) {
    double d = 0;
    // Every whole number up to 1e15 is exact in a double and fits a long long.
    if (!parseNumber(text, d) || std::floor(d) != d || std::fabs(d) > 1e15) return false;
    out = static_cast<long long>(d);
    return true;
}

json valueJson(const Value& v) {
    json a = json::array();
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v.isString()) a.push_back(v.str(i));
        else if (v.isComplex()) a.push_back(formatComplex(v.real(i), v.imag(i)));
        else a.push_back(v.real(i));
    }
    return a;
}

json argsJson(const std::vector<Value>& args) {
    json out = json::array();
    for (const auto& v : args) {
        json e = json::array();
        for (std::size_t i = 0; i < v.size(); ++i) e.push_back(v.textAt(i));
        // A one-element value is written as its bare text; any other value, including an empty
        // one, is written as a list.
        out.push_back(v.size() == 1 ? e[0] : e);
    }
    return out;
}

}  // namespace vh
