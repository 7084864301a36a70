// The host's text file formats (schematic, graph, symbol library): a header
// line, then one record a line, fields separated by tabs and escaped
// (escapeField), properties as `KIND NAME VALUE [FLAGS]`.  A damaged file is
// refused with its line.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "../schematic/schematic.h"

namespace vh {

// A record's fields joined by tabs, every field after the first escaped;
// recordLine adds the line feed.
std::string recordFields(std::initializer_list<std::string> fields);
std::string recordLine(std::initializer_list<std::string> fields);

// Reads the records of a file: checks its header ("WHERE is not a KIND
// file"), gives its lines; `bad` names the line of a fault.
struct RecordReader {
    std::string where;
    std::vector<std::string> lines;
    RecordReader(const std::string& text, const std::string& w, const char* header, const char* kind);
    [[noreturn]] void bad(std::size_t line, const std::string& what) const;
    // Exactly n fields, the kind included.
    void need(std::size_t line, const std::vector<std::string>& f, std::size_t n) const;
};

// 0 or 1.
bool recordFlag(const RecordReader& r, std::size_t line, const std::string& f);
// A whole number within a billion either way.
long recordCoordinate(const RecordReader& r, std::size_t line, const std::string& f);
// `KIND NAME VALUE [FLAGS]`: the flags only when there are any.
std::string propRecord(const char* kind, const Prop& p);
void readPropRecord(const RecordReader& r, std::size_t line, const std::vector<std::string>& f, Props& props);

}  // namespace vh
