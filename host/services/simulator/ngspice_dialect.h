// The workbench's netlist as ngspice takes it: lines only the workbench reads
// are changed or left out, and the swept analyses ngspice has no line for
// (`.AC PARAM=x LIN 10 1u 10 F=0`, `.DC V2 DEC 10 1u 10m`...) become a plan
// that the engine runs point by point.  docs/simulator.md lists the forms.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vh {

// A line of the workbench's netlist as ngspice takes it: a subcircuit call's
// `pinnames:` list is left out; a `*#` line (the workbench's marks, such as
// `*#VELDRANE`, which ngspice would run as a command) becomes a plain comment.
// The text without the blanks (spaces, tabs, line ends) around it.
std::string trimmed(const std::string& s);

// A word starting with '$' (which ngspice would read as a comment) gets a '_'
// before it.
std::string inNgspiceDialect(const std::string& line);
// A node's or device's name as the dialect writes it.
std::string ngspiceName(const std::string& word);

// A swept analysis: the analysis at each value of a parameter or of a
// source's DC value, the results of all points joined along the sweep.
struct SweepPlan {
    bool ac = false;            // an AC analysis at one frequency, else an operating point
    double frequency = 0;       // AC: F=
    bool parameter = false;     // PARAM=NAME, else a source's DC value
    std::string target;         // the parameter or source as the netlist spells it
    std::vector<double> values; // the sweep's values in order
    std::size_t line = 0;       // the analysis line's index
};

// Finds the one swept analysis of the netlist's lines (the first line is the
// title).  Returns false when there is none.  A swept analysis that cannot be
// read, a second analysis line beside it, or a source sweep of a device that
// is not a voltage or current source of the netlist is an error: `error` gets
// a message naming the line, and the result is true.
bool findSweep(const std::vector<std::string>& lines, SweepPlan& plan, std::string& error);

// The values of a sweep: LIN n start stop (n points), DEC n start stop and
// OCT n start stop (n points per decade or octave from start, up to stop),
// LIST v1 v2...  Empty with `error` set when the words do not make a sweep.
std::vector<double> sweepValues(const std::vector<std::string>& words, std::string& error);

// Whether a `.param` line of the netlist defines NAME.
bool definesParameter(const std::vector<std::string>& lines, const std::string& name);

}  // namespace vh
