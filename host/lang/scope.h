// Variables: the slots of a script run's scope, or of the globals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "value.h"

namespace vh {

// A variable name in lower case, interned: one string per name for the whole
// program, so that names compare by address.  Syntax nodes take theirs when
// they are parsed.
using Name = const std::string*;
Name intern(std::string_view lowerName);
// The name if it was ever interned, else null (then no variable has it).
Name interned(std::string_view lowerName);

struct Scope;

// A variable, or a reference to a variable of a caller (an @ parameter).
struct Slot {
    Value value;
    Scope* refScope = nullptr;
    Name refKey = nullptr;
    bool named = false;  // a global whose name as first written is recorded
    bool isRef() const { return refScope != nullptr; }
};

// The variables of one scope.  A script run has few, so they sit in one flat
// array searched in order; a scope that grows large (the globals) adds a
// hash index.  A slot stays where it is while no name is added or removed:
// syntax nodes keep where they found a name (VarCache) together with the
// scope's version, and look again when it differs.  Versions are stamps
// drawn from one counter for all scopes, so no two states of any scopes
// share one.
struct Scope {
    Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    Slot* find(Name key) {
        std::size_t i = indexOf(key);
        return i == npos ? nullptr : &entries_[i].slot;
    }
    const Slot* find(Name key) const {
        std::size_t i = indexOf(key);
        return i == npos ? nullptr : &entries_[i].slot;
    }
    // The slot of that name, made when there is none.
    Slot& get(Name key);
    void erase(Name key);
    // The same by a lower-case name.
    Slot* find(std::string_view key) { return find(interned(key)); }
    const Slot* find(std::string_view key) const { return find(interned(key)); }
    Slot& get(std::string_view key) { return get(intern(key)); }
    void erase(std::string_view key) { erase(interned(key)); }

    std::size_t size() const { return entries_.size(); }
    // Drops every variable: the scope is as new (for reuse by another run).
    void clear();
    template <class F>
    void forEach(F f) const {
        for (const auto& e : entries_) f(*e.key, e.slot);
    }

    std::uint64_t version;  // a new stamp whenever a name is added or removed
    void changed();         // takes a new stamp

    struct Entry {
        Name key;
        Slot slot;
    };

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t kFlat = 16;  // up to this many names, no index
    std::size_t indexOf(Name key) const {
        if (!key) return npos;
        if (index_) {
            auto it = index_->find(key);
            return it == index_->end() ? npos : it->second;
        }
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].key == key) return i;
        return npos;
    }
    std::vector<Entry> entries_;
    std::unique_ptr<std::unordered_map<Name, std::size_t>> index_;  // once there are more than kFlat
};

}  // namespace vh
