// The netlister: an instance's element lines from its netlist template, a
// schematic's SPICE netlist with its blocks as subcircuits, and the nets with
// their identities.  docs/netlist.md describes the format and the template
// language.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "../common/workbench.h"
#include "schematic.h"

namespace vh {

class Desktop;
class SymbolLibrary;

// ---------------------------------------------------------------- templates

// What a template of one instance can name.
struct TemplateContext {
    const Instance* inst = nullptr;
    const Props* symbolProps = nullptr;  // its symbol's properties, when the library has it
    std::vector<std::string> nodes;      // the nets of its pins in pin-number order
    std::vector<std::string> pinNames;   // the names of its pins in the same order
    bool pinNamesShown = true;           // false: <pinnames> gives nothing (/nopinnames)
    std::string block;                   // <block>: "" at the top, "$NAME" in .subckt NAME
};

// A fault of a template: what is wrong, without the instance (the netlister
// names it).
struct TemplateError : std::runtime_error {
    explicit TemplateError(const std::string& m) : std::runtime_error(m) {}
};

// The text with each line feed and carriage return made a blank: what a
// property gives never starts a netlist line of its own.
std::string oneLine(std::string s);
// A property of the instance, else of its symbol; "" when neither has it.
std::string templateProperty(const TemplateContext& c, const std::string& name);
// The template an instance is written by: its own `template`, else its
// symbol's, else the default "<ref> <nodelist> <value>".
std::string instanceTemplate(const TemplateContext& c);
// Expands a template into netlist lines: each without its trailing blanks,
// lines of blanks alone left out.  Throws TemplateError.
std::vector<std::string> expandTemplate(const std::string& text, const TemplateContext& c);

// ---------------------------------------------------------------- nets

// The nets of a schematic with their identities: the same id is the same net.
struct NetIds {
    std::vector<std::vector<int>> pins;  // by instance, pins in their order
    std::vector<int> wires;              // by wire
};
NetIds netIds(const Schematic& s);
// Whether an instance is a module port (it has a `scterm` property).
bool isModulePort(const Instance& i);

// ---------------------------------------------------------------- netlists

struct NetlistOptions {
    std::string subckt;        // "": a whole netlist; else the schematic as .subckt NAME
    bool pinNames = true;      // false: /nopinnames
    bool numbers = false;      // /num: every net a number
};

// Where a netlist's parts come from: the sandbox (blocks' files), the open
// documents (a block open in a window is taken as it stands there) and the
// symbol library (templates of symbols).  Either pointer may be null.
struct NetlistSources {
    Workbench& wb;
    const Desktop* desktop = nullptr;
    const SymbolLibrary* symbols = nullptr;
};

// The netlist of a schematic.  Throws ScriptError ("Netlist: ...").
std::string buildNetlist(const Schematic& s, const NetlistSources& from, const NetlistOptions& options);

}  // namespace vh
