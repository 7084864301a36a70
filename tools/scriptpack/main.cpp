// scriptpack SCRIPTS_DIR OUTPUT.cpp
//
// Packs every NAME.zqscr under SCRIPTS_DIR into the C++ source of the script
// table. A source that breaks the table's rules stops the build: each fault is
// printed as "scriptpack: <file>: <fault>", nothing is written, and the exit
// status is 1.
#include <cstdio>
#include <iostream>

#include "pack.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: scriptpack SCRIPTS_DIR OUTPUT.cpp\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path output = argv[2];

    scriptpack::Packed packed = scriptpack::pack(root);
    if (!packed.faults.empty()) {
        for (const scriptpack::Fault& f : packed.faults)
            std::cerr << "scriptpack: " << f.path << ": " << f.what << "\n";
        return 1;
    }
    std::string error = scriptpack::writeFile(output, scriptpack::emit(packed.entries));
    if (!error.empty()) {
        std::cerr << "scriptpack: " << output.string() << ": " << error << "\n";
        return 1;
    }
    return 0;
}
