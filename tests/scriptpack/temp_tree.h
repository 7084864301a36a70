// A folder of files for one test, removed when the test ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

class TempTree {
public:
    // mkdtemp fills in the trailing XXXXXX in place and creates the folder, so the template must
    // be a writable buffer; a failure throws before root_ is set and no destructor runs.
    TempTree() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "scriptpack-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
    }
    // Removal errors go into an error_code and are dropped, so the destructor never throws, even
    // when the tree is already gone.
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // Copying is deleted because two copies would each remove the same folder.
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Writes the bytes of text to root/relative, making the folders on the way.
    std::filesystem::path write(const std::string& relative, std::string_view text) const {
        std::filesystem::path p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        // trunc replaces an existing file; the single stream check after write catches both a
        // failed open and a short write.
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) throw std::runtime_error("cannot write " + p.string());
        return p;
    }

    // Reads the whole file in binary, with no newline translation; a file that cannot be opened
    // yields an empty string rather than an error.
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path root_;
};
