/*
 * Writes and reads the tab-separated records of the host's text files. recordFields and recordLine
 * build one record. RecordReader splits a file's text into lines after checking the first line
 * against the expected header. The remaining helpers parse a single field or a property record,
 * and any bad value becomes a ScriptError through bad, naming the file and the line. The line
 * numbers passed around are zero-based indexes into lines.
 */
#include "records.h"

#include "../../lang/errors.h"
#include "documents.h"

namespace vh {

std::string recordFields(std::initializer_list<std::string> fields) {
    std::string out;
    bool first = true;
    for (const auto& f : fields) {
        if (!first) out += '\t';
        // The first field is the record's kind and is written as is; every later field goes
        // through escapeField.
        out += first ? f : escapeField(f);
        first = false;
    }
    return out;
}

std::string recordLine(std::initializer_list<std::string> fields) { return recordFields(fields) + "\n"; }

RecordReader::RecordReader(const std::string& text, const std::string& w, const char* header, const char* kind)
    : where(w), lines(splitLines(text)) {
    if (lines.empty() || lines[0] != header) throw ScriptError(where + " is not a " + kind + " file");
}

void RecordReader::bad(std::size_t line, const std::string& what) const {
    throw ScriptError(where + " line " + std::to_string(line + 1) + ": " + what);
}

void RecordReader::need(std::size_t line, const std::vector<std::string>& f, std::size_t n) const {
    // n counts the kind as well, so need(line, f, 3) accepts three fields and reports "takes 2
    // fields".
    if (f.size() != n) bad(line, "'" + f[0] + "' takes " + std::to_string(n - 1) + " fields");
}

bool recordFlag(const RecordReader& r, std::size_t line, const std::string& f) {
    if (f == "0") return false;
    if (f == "1") return true;
    r.bad(line, "'" + f + "' is not 0 or 1");
}

long recordCoordinate(const RecordReader& r, std::size_t line, const std::string& f) {
    long long v = 0;
    // Text that is not whole, or a value outside minus to plus one billion, goes to bad, so the
    // cast to long below keeps the value.
    if (!parseWhole(f, v) || v < -1'000'000'000 || v > 1'000'000'000) r.bad(line, "'" + f + "' is not a whole number");
    return static_cast<long>(v);
}

std::string propRecord(const char* kind, const Prop& p) {
    if (!p.flags) return recordLine({kind, p.name, p.value});
    return recordLine({kind, p.name, p.value, std::to_string(p.flags)});
}

void readPropRecord(const RecordReader& r, std::size_t line, const std::vector<std::string>& f, Props& props) {
    if (f.size() != 3 && f.size() != 4) r.bad(line, "'" + f[0] + "' takes 2 or 3 fields");
    long long flags = 0;
    // A fourth field must be a whole number from 0 to 0xFFFFFFFF; with no fourth field the flags
    // stay 0.
    if (f.size() == 4 && (!parseWhole(f[3], flags) || flags < 0 || flags > 0xFFFFFFFFLL))
        r.bad(line, "'" + f[3] + "' is not a property's flags");
    props.set(f[1], f[2]).flags = static_cast<unsigned>(flags);
}

}  // namespace vh
