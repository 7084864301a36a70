#include "scope.h"

namespace vh {

namespace {
std::uint64_t nextScopeSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}
}  // namespace

Scope::Scope() : serial(nextScopeSerial()) {}

Slot& Scope::get(const std::string& key) {
    std::size_t i = indexOf(key);
    if (i != npos) return entries_[i].slot;
    ++version;
    if (entries_.empty()) entries_.reserve(4);
    entries_.push_back(Entry{key, Slot{}});
    if (entries_.size() == kFlat + 1) {
        for (std::size_t k = 0; k < entries_.size(); ++k) index_.emplace(entries_[k].key, k);
    } else if (entries_.size() > kFlat + 1) {
        index_.emplace(key, entries_.size() - 1);
    }
    return entries_.back().slot;
}

void Scope::erase(const std::string& key) {
    std::size_t i = indexOf(key);
    if (i == npos) return;
    ++version;
    std::size_t last = entries_.size() - 1;
    if (!index_.empty()) {
        index_.erase(key);
        if (i != last) index_[entries_[last].key] = i;
    }
    if (i != last) entries_[i] = std::move(entries_[last]);
    entries_.pop_back();
    if (entries_.size() <= kFlat) index_.clear();
}

}  // namespace vh
