// The sandbox: an in-memory folder tree in which every file command of a run
// works.  Scripts see it as the drive folder C:\Sandbox; no path can leave it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vh {

class Vfs {
public:
    Vfs();

    static constexpr const char* kRoot = "C:\\Sandbox";

    // Resolves a path (absolute under the root, or relative to the current
    // folder; `\` or `/`; `.` and `..`) to its key: the path relative to the
    // root, lower case, `/` separated ("" is the root).  Throws ScriptError
    // when the path leaves the sandbox.
    std::string key(const std::string& path) const;
    // The full path of a key as scripts see it, letters as first written.
    std::string full(const std::string& key) const;
    // The path relative to the root as first written, `/` separated.
    std::string relative(const std::string& key) const;

    bool isFile(const std::string& key) const { return files_.count(key) != 0; }
    bool isDir(const std::string& key) const { return key.empty() || dirs_.count(key) != 0; }
    const std::string* read(const std::string& key) const;
    // Writes a file; its folder must exist unless `makeParents`.  A read-only
    // file is refused.
    void write(const std::string& path, const std::string& text, bool makeParents = false);
    void makeDir(const std::string& path, bool parents);
    // Removing a file (or its folder) also drops its read-only mark.
    bool remove(const std::string& key);
    bool removeDir(const std::string& key);

    // Read-only files: write() refuses them; the commands that delete or move
    // files check the mark themselves.  setReadOnly is false when there is no
    // such file.
    bool isReadOnly(const std::string& key) const { return readOnly_.count(key) != 0; }
    bool setReadOnly(const std::string& key, bool on);
    // The keys of the read-only files, sorted.
    std::vector<std::string> readOnlyFiles() const { return {readOnly_.begin(), readOnly_.end()}; }
    // Keys of the files and folders directly inside a folder.
    std::vector<std::string> list(const std::string& dirKey) const;

    std::string cwd() const { return full(cwd_); }
    // Counts up whenever a path may lead elsewhere than before: a file made
    // or removed, a folder removed, the current folder changed.
    std::uint64_t revision() const { return revision_; }
    void setCwd(const std::string& path);

    // Files created or changed since the last snapshot(), with their texts,
    // by relative path; and the files deleted since then.
    void snapshot();
    std::map<std::string, std::string> changed() const;
    std::vector<std::string> deleted() const;

private:
    struct File {
        std::string text;
    };
    void makeDirs(const std::string& key, const std::string& written);
    void noteName(const std::string& key, const std::string& written);
    std::map<std::string, File> files_;
    std::map<std::string, bool> dirs_;
    std::map<std::string, std::string> names_;  // key -> last component as written
    std::map<std::string, std::string> before_;
    std::set<std::string> readOnly_;
    std::string cwd_;
    std::uint64_t revision_ = 1;
};

}  // namespace vh
