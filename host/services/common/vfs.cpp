/*
 * Keeps an in-memory tree of files and folders under a fixed drive root and maps every script path
 * to a lower-case, slash-separated key, refusing any path that would leave the root. key() turns
 * paths into keys, and every map (files_, dirs_, readOnly_, before_, names_) is indexed by those
 * keys. noteName records how each key prefix was first spelled, and relative() and full() use that
 * to turn keys back into paths with the original letter case. snapshot() records file texts so
 * that changed() and deleted() can later report differences by relative path.
 */
#include "vfs.h"

#include "../../lang/errors.h"
#include "../../lang/value.h"

namespace vh {

namespace {

// Empty pieces are dropped, so "a//b\c/" gives [a, b, c] and a lone separator gives nothing.
std::vector<std::string> components(const std::string& p) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : p) {
        if (c == '/' || c == '\\') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// A top-level key such as "a" has the root "" as its parent.
std::string parentOf(const std::string& key) {
    auto p = key.rfind('/');
    return p == std::string::npos ? std::string() : key.substr(0, p);
}

}  // namespace

Vfs::Vfs() = default;

std::string Vfs::key(const std::string& path) const {
    if (path.empty()) throw ScriptError("empty path");
    std::vector<std::string> parts;
    std::string p = path;
    std::string root = lower(kRoot);
    bool absolute = false;
    // A drive-letter path must equal the root or continue it with a separator, compared
    // case-insensitively after '/' becomes '\'; "c:/sandbox/x" passes but "C:\SandboxX" does not.
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        std::string lp = lower(p);
        std::string norm;
        for (char c : lp) norm.push_back(c == '/' ? '\\' : c);
        if (norm.compare(0, root.size(), root) != 0 || (norm.size() > root.size() && norm[root.size()] != '\\'))
            throw ScriptError("path '" + path + "' is outside the sandbox");
        // Cutting the root's length from the original text leaves the part inside the root, which
        // components() then splits whatever separators it uses.
        p = p.substr(root.size());
        absolute = true;
    } else if (!p.empty() && (p[0] == '/' || p[0] == '\\')) {
        throw ScriptError("path '" + path + "' is outside the sandbox");
    }
    // A relative path starts from the current folder, which is already a key.
    if (!absolute && !cwd_.empty()) parts = components(cwd_);
    for (const std::string& c : components(p)) {
        if (c == ".") continue;
        if (c == "..") {
            // ".." at the root throws rather than staying put: with cwd "docs", "..\.." fails
            // while "..\A.txt" gives "a.txt".
            if (parts.empty()) throw ScriptError("path '" + path + "' is outside the sandbox");
            parts.pop_back();
            continue;
        }
        if (c.find(':') != std::string::npos || c.find('\0') != std::string::npos)
            throw ScriptError("path '" + path + "' is not a valid file name");
        parts.push_back(c);
    }
    std::string k;
    for (const auto& c : parts) {
        if (!k.empty()) k += '/';
        k += lower(c);
    }
    return k;
}

void Vfs::noteName(const std::string& key, const std::string& written) {
    // Remember each component's spelling as first written.
    auto kp = components(key);
    auto wp = components(written);
    // The written path may be relative: its components end where the key's do.
    std::string k;
    // The written path may carry fewer components than the key, so they are aligned from the end.
    // With key "docs/a.txt" and written "A.TXT", off is -1: "docs" has no written match and keeps
    // its key spelling, while "docs/a.txt" takes "A.TXT".
    const long off = static_cast<long>(wp.size()) - static_cast<long>(kp.size());
    for (std::size_t i = 0; i < kp.size(); ++i) {
        if (!k.empty()) k += '/';
        k += kp[i];
        const long wi = static_cast<long>(i) + off;
        const bool known = wi >= 0 && wi < static_cast<long>(wp.size()) && lower(wp[static_cast<std::size_t>(wi)]) == kp[i];
        // emplace never replaces an entry, so the first spelling seen for a prefix wins and later
        // spellings are ignored.
        names_.emplace(k, known ? wp[static_cast<std::size_t>(wi)] : kp[i]);
    }
}

std::string Vfs::relative(const std::string& key) const {
    std::string out, k;
    for (const auto& c : components(key)) {
        if (!k.empty()) k += '/';
        k += c;
        auto it = names_.find(k);
        if (!out.empty()) out += '/';
        out += it == names_.end() ? c : it->second;
    }
    return out;
}

std::string Vfs::full(const std::string& key) const {
    std::string rel = relative(key);
    std::string out = kRoot;
    for (char c : rel) out.push_back(c == '/' ? '\\' : c);
    // The separator goes right after the root only when there is something below it: rel
    // "Docs/A.txt" gives "C:\Sandbox\Docs\A.txt", and the root alone gives "C:\Sandbox".
    if (!rel.empty()) out.insert(std::string(kRoot).size(), "\\");
    return out;
}

const std::string* Vfs::read(const std::string& key) const {
    auto it = files_.find(key);
    // The pointer refers to the stored text, so it stays valid until that file is erased.
    return it == files_.end() ? nullptr : &it->second.text;
}

void Vfs::makeDir(const std::string& path, bool parents) {
    std::string k = key(path);
    if (k.empty()) return;
    if (files_.count(k)) throw ScriptError("cannot create folder '" + path + "': a file of that name exists");
    if (!isDir(parentOf(k)) && !parents)
        throw ScriptError("cannot create folder '" + path + "': its parent does not exist");
    // Marking the folder this way also marks every missing ancestor, which is how `parents` takes
    // effect.
    makeDirs(k, path);
}

void Vfs::makeDirs(const std::string& k, const std::string& written) {
    std::string acc;
    for (const auto& c : components(k)) {
        acc += (acc.empty() ? "" : "/") + c;
        if (files_.count(acc)) throw ScriptError("cannot create folder '" + written + "': a file is in the way");
        dirs_[acc] = true;
    }
    noteName(k, written);
}

void Vfs::write(const std::string& path, const std::string& text, bool makeParents) {
    std::string k = key(path);
    if (k.empty() || dirs_.count(k)) throw ScriptError("cannot write '" + path + "': it is a folder");
    if (readOnly_.count(k)) throw ScriptError("cannot write '" + path + "': the file is read-only");
    std::string parent = parentOf(k);
    if (!isDir(parent)) {
        if (!makeParents) throw ScriptError("cannot write '" + path + "': its folder does not exist");
        // The written spelling passed for the parent is the path up to its last separator, so
        // "New\Sub\f.txt" records "New\Sub".
        makeDirs(parent, path.substr(0, path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\")));
    }
    files_[k].text = text;
    ++revision_;
    noteName(k, path);
}

bool Vfs::remove(const std::string& key) {
    // The revision counts up even when no file had that key.
    ++revision_;
    readOnly_.erase(key);
    return files_.erase(key) != 0;
}

bool Vfs::setReadOnly(const std::string& key, bool on) {
    if (!files_.count(key)) return false;
    if (on) readOnly_.insert(key);
    else readOnly_.erase(key);
    return true;
}

bool Vfs::removeDir(const std::string& key) {
    if (key.empty() || !dirs_.count(key)) return false;
    ++revision_;
    // The trailing slash keeps "docs" from also removing entries under "docs2".
    std::string prefix = key + "/";
    for (auto it = files_.begin(); it != files_.end();)
        it = it->first.compare(0, prefix.size(), prefix) == 0 ? files_.erase(it) : std::next(it);
    for (auto it = dirs_.begin(); it != dirs_.end();)
        it = it->first.compare(0, prefix.size(), prefix) == 0 ? dirs_.erase(it) : std::next(it);
    for (auto it = readOnly_.begin(); it != readOnly_.end();)
        it = it->compare(0, prefix.size(), prefix) == 0 ? readOnly_.erase(it) : std::next(it);
    dirs_.erase(key);
    return true;
}

std::vector<std::string> Vfs::list(const std::string& dirKey) const {
    std::vector<std::string> out;
    std::string prefix = dirKey.empty() ? "" : dirKey + "/";
    auto direct = [&](const std::string& k) {
        // A direct child begins with the prefix and has no further '/' after it. Folders are
        // listed first, then files, each in key order.
        return k.size() > prefix.size() && k.compare(0, prefix.size(), prefix) == 0 &&
               k.find('/', prefix.size()) == std::string::npos;
    };
    for (const auto& [k, d] : dirs_)
        if (direct(k)) out.push_back(k);
    for (const auto& [k, f] : files_)
        if (direct(k)) out.push_back(k);
    return out;
}

void Vfs::setCwd(const std::string& path) {
    std::string k = key(path);
    if (!isDir(k)) throw ScriptError("folder '" + path + "' does not exist");
    cwd_ = k;
    ++revision_;
}

void Vfs::snapshot() {
    before_.clear();
    for (const auto& [k, f] : files_) before_[k] = f.text;
}

std::map<std::string, std::string> Vfs::changed() const {
    std::map<std::string, std::string> out;
    for (const auto& [k, f] : files_) {
        auto it = before_.find(k);
        // A file that is new, or whose text differs from the snapshot, is reported under its
        // relative path as first written.
        if (it == before_.end() || it->second != f.text) out[relative(k)] = f.text;
    }
    return out;
}

std::vector<std::string> Vfs::deleted() const {
    std::vector<std::string> out;
    // A file deleted and then written again with the same text appears in neither changed() nor
    // deleted().
    for (const auto& [k, t] : before_)
        if (!files_.count(k)) out.push_back(relative(k));
    return out;
}

}  // namespace vh
