// Reading a scenario's model sections: each reader names where a value is
// wrong ("windows[0].tabs[1].handle: expected a whole number") and refuses
// keys it does not know.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace vh::sj {

using json = nlohmann::json;

inline void onlyKeys(const json& j, const std::string& where, std::initializer_list<const char*> keys) {
    if (!j.is_object()) throw std::runtime_error(where + ": expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : keys) known = known || it.key() == k;
        if (!known) throw std::runtime_error(where + ": unknown key \"" + it.key() + "\"");
    }
}

// A text without tabs (the host's file formats separate fields with them).
inline std::string text(const json& j, const char* key, const std::string& where, const std::string& dflt = "") {
    if (!j.contains(key)) return dflt;
    if (!j[key].is_string()) throw std::runtime_error(where + "." + key + ": expected a text");
    std::string s = j[key].get<std::string>();
    if (s.find('\t') != std::string::npos) throw std::runtime_error(where + "." + key + ": a tab is not allowed");
    return s;
}

inline bool boolean(const json& j, const char* key, const std::string& where, bool dflt = false) {
    if (!j.contains(key)) return dflt;
    if (!j[key].is_boolean()) throw std::runtime_error(where + "." + key + ": expected true or false");
    return j[key].get<bool>();
}

// A whole number from lo to hi.
inline long long whole(const json& j, const std::string& where, long long lo, long long hi) {
    if (!j.is_number_integer()) throw std::runtime_error(where + ": expected a whole number");
    long long v = j.get<long long>();
    if (v < lo || v > hi) throw std::runtime_error(where + ": out of range");
    return v;
}

inline int integer(const json& j, const char* key, const std::string& where, int dflt) {
    if (!j.contains(key)) return dflt;
    return static_cast<int>(whole(j[key], where + "." + key, 0, 1'000'000));
}

}  // namespace vh::sj
