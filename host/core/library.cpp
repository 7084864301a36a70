/*
 * Loads the script table from a shared library with dlopen and fetches it through the exported
 * script_Get and script_Info functions. It builds a sorted, lower-cased name index so find can
 * binary-search entries without regard to case. The handle is closed only in the destructor, so
 * the table got from the library is used while the library stays loaded.
 */
#include "library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

#include "../lang/value.h"

namespace vh {

namespace {
using GetFn = const TableEntry** (*)(const TableEntry**, int32_t*);
using InfoFn = int32_t* (*)(int32_t*);
}  // namespace

Library::Library(const std::string& path) {
    // A path the user names is a path: without a slash, dlopen would search
    // the system's folders instead of the current one.
    std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error("cannot load library " + path + ": " + dlerror());
    // Both exports fill out-parameters: script_Get writes the entries array and its count, and
    // script_Info writes one integer, kept as info().
    auto get = reinterpret_cast<GetFn>(dlsym(handle_, "script_Get"));
    auto info = reinterpret_cast<InfoFn>(dlsym(handle_, "script_Info"));
    if (!get || !info) {
        dlclose(handle_);
        throw std::runtime_error("library " + path + " lacks script_Get or script_Info");
    }
    int32_t n = 0, i = 0;
    get(&entries_, &n);
    info(&i);
    count_ = n;
    info_ = i;
    for (int k = 0; k < count_; ++k) index_.emplace_back(lower(entries_[k].name), k);
    // Sorting the (name, index) pairs lets find use lower_bound; names that differ only in case
    // sort by index, so find returns the lowest one.
    std::sort(index_.begin(), index_.end());
}

Library::~Library() {
    if (handle_) dlclose(handle_);
}

int Library::find(const std::string& name) const {
    std::string key = lower(name);
    // Pairing the key with INT_MIN places the search before every pair with that name, so it lands
    // on the first of them.
    auto it = std::lower_bound(index_.begin(), index_.end(), std::make_pair(key, INT_MIN));
    if (it != index_.end() && it->first == key) return it->second;
    return -1;
}

std::string Library::defaultPath() {
    char buf[4096];
    // readlink adds no terminator, hence the length from its return value. On failure the bare
    // file name is returned, which the constructor then prefixes with "./". A program at
    // /opt/vh/bin/host gives /opt/vh/bin/../lib/libScriptDll.so.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "libScriptDll.so";
    std::string exe(buf, static_cast<std::size_t>(n));
    std::string dir = exe.substr(0, exe.find_last_of('/'));
    return dir + "/../lib/libScriptDll.so";
}

}  // namespace vh
