#include "scope.h"

#include <unordered_set>

namespace vh {

namespace {

std::uint64_t nextStamp() {
    static std::uint64_t stamp = 0;
    return ++stamp;
}

// The interpreter runs on one thread.  These live as long as the program (and
// are never freed, so that scopes ending during its exit still find them).
std::unordered_set<std::string>& names() {
    static auto* all = new std::unordered_set<std::string>();
    return *all;
}

}  // namespace

Name interned(std::string_view lowerName) {
    // One reused key, so that looking up a long name allocates nothing.
    static auto* key = new std::string();
    key->assign(lowerName);
    auto& all = names();
    auto it = all.find(*key);
    return it == all.end() ? nullptr : &*it;
}

Name intern(std::string_view lowerName) {
    if (Name known = interned(lowerName)) return known;
    return &*names().emplace(lowerName).first;
}

Scope::Scope() : version(nextStamp()) {}

void Scope::changed() { version = nextStamp(); }

void Scope::clear() {
    entries_.clear();
    index_.reset();
    changed();
}

Slot& Scope::get(Name key) {
    std::size_t i = indexOf(key);
    if (i != npos) return entries_[i].slot;
    changed();
    if (entries_.capacity() == 0) entries_.reserve(4);
    entries_.emplace_back();
    entries_.back().key = key;
    if (index_) {
        index_->emplace(key, entries_.size() - 1);
    } else if (entries_.size() > kFlat) {
        index_ = std::make_unique<std::unordered_map<Name, std::size_t>>();
        for (std::size_t k = 0; k < entries_.size(); ++k) index_->emplace(entries_[k].key, k);
    }
    return entries_.back().slot;
}

void Scope::erase(Name key) {
    std::size_t i = indexOf(key);
    if (i == npos) return;
    changed();
    std::size_t last = entries_.size() - 1;
    if (index_) {
        index_->erase(key);
        if (i != last) (*index_)[entries_[last].key] = i;
    }
    if (i != last) entries_[i] = std::move(entries_[last]);
    entries_.pop_back();
    if (entries_.size() <= kFlat) index_.reset();
}

}  // namespace vh
