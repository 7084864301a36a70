#include "scope.h"

#include <unordered_set>

namespace vh {

namespace {

std::uint64_t nextScopeSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}

// The interpreter runs on one thread.  These live as long as the program (and
// are never freed, so that scopes ending during its exit still find them).
std::unordered_set<std::string>& names() {
    static auto* all = new std::unordered_set<std::string>();
    return *all;
}

// Entry arrays of ended scopes, kept with their capacity for the next script
// run, so that a call's variables cost no allocation.
std::vector<std::vector<Scope::Entry>>& spareEntries() {
    static auto* spare = new std::vector<std::vector<Scope::Entry>>();
    return *spare;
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

Scope::Scope() : serial(nextScopeSerial()) {
    auto& spare = spareEntries();
    if (!spare.empty()) {
        entries_ = std::move(spare.back());
        spare.pop_back();
    }
}

Scope::~Scope() {
    auto& spare = spareEntries();
    if (entries_.capacity() == 0 || entries_.capacity() > 64 || spare.size() >= 256) return;
    entries_.clear();
    spare.push_back(std::move(entries_));
}

Slot& Scope::get(Name key) {
    std::size_t i = indexOf(key);
    if (i != npos) return entries_[i].slot;
    ++version;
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
    ++version;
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
