// The SPICE netlist of a schematic (docs/netlist.md): the title, the blocks'
// schematics as subcircuits, the element lines from the instances' templates,
// the text window, `.end`; the Netlist and AppendTextWindow built-ins.
#include "netlist.h"

#include <algorithm>
#include <map>
#include <memory>

#include "../../lang/errors.h"
#include "../../lang/value.h"
#include "../documents/documents.h"
#include "../symbols/symbols.h"
#include "schematic_family.h"

namespace vh {

namespace {

// Every netlist fault is thrown as a ScriptError with the prefix "Netlist: ", so callers see one
// kind of error whatever the cause.
[[noreturn]] void fail(const std::string& m) { throw ScriptError("Netlist: " + m); }

// A drive letter ("C:...") or a leading slash or backslash counts as absolute; "sub/amp.sch" does
// not and is later joined to the holder's folder.
bool isAbsolute(const std::string& p) {
    return (p.size() >= 2 && p[1] == ':') || (!p.empty() && (p[0] == '/' || p[0] == '\\'));
}

// Takes the text after the last slash or backslash: "lib\amp.sch" gives "amp.sch"; a text without
// either comes back whole.
std::string lastPart(const std::string& p) {
    auto cut = p.find_last_of("/\\");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

// Only ASCII digits count, and an empty text is false, so "" and "+3" are not numbers.
bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A schematic's nets as one circuit writes them, and its module ports.
struct Circuit {
    // Indexed like the schematic's instances, so nets[i][k] is the net of pin k of instance i.
    std::vector<std::vector<std::string>> nets;  // by instance, pins in their order
    std::vector<std::string> ports;               // the ports' nets in scterm order
};

// The module ports' instance indexes in scterm order (numbers ascending,
// other texts after them; equal ones in instance order).
std::vector<std::size_t> portOrder(const Schematic& s) {
    // Collects only module ports; the stable sort then keeps instance order among ports that
    // compare equal.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.instances.size(); ++i)
        if (isModulePort(s.instances[i])) out.push_back(i);
    // Two numbers compare by value, a number goes before a non-number, and two non-numbers are
    // equal: scterm values "2", "B", "1", "A" give 1, 2, B, A with B before A as in instance
    // order.
    std::stable_sort(out.begin(), out.end(), [&s](std::size_t x, std::size_t y) {
        double a = 0, b = 0;
        bool na = parseNumber(s.instances[x].props.value("scterm"), a), nb = parseNumber(s.instances[y].props.value("scterm"), b);
        if (na && nb) return a < b;
        return na && !nb;
    });
    return out;
}

// Net names come from computeNets and net identities from netIds; the port checks use the
// identities so that two ports with differently written names can still be found on the same net.
Circuit circuitOf(const Schematic& s, bool asSubckt, bool numbers) {
    NetIds ids = netIds(s);
    Nets nets = computeNets(s);
    Circuit c;
    c.nets = nets.pins;
    std::map<std::string, int> byName;  // port name (lower case) -> net id
    std::map<int, std::string> byNet;   // net id -> port name
    for (std::size_t p : portOrder(s)) {
        const Instance& port = s.instances[p];
        std::string name = port.props.value("value");
        // An unnamed port is only an error when the circuit becomes a subcircuit; in a whole
        // netlist it is passed over.
        if (name.empty()) {
            if (asSubckt) fail("the module port with handle " + std::to_string(port.handle) + " has no name (its value)");
            continue;
        }
        if (name.find_first_of(" \t\r\n") != std::string::npos) fail("module port '" + oneLine(name) + "' cannot be a net name");
        if (port.pins.empty()) fail("module port " + name + " has no pin");
        // A port's net is that of its first pin.
        int net = ids.pins[p][0];
        if (name == "0") fail("module port 0 would be the ground net");
        if (nets.pins[p][0] == "0") fail("module port " + name + " is on the ground net");
        // byName rejects one name (in any case) on two nets; byNet rejects two names on one net; a
        // repeat of the same name on the same net passes but is listed once, since only a new
        // entry is pushed.
        auto named = byName.emplace(lower(name), net);
        if (named.first->second != net) fail("two module ports on different nets are named " + name);
        auto held = byNet.emplace(net, name);
        if (!iequals(held.first->second, name)) fail("module ports " + held.first->second + " and " + name + " are on one net");
        if (named.second) c.ports.push_back(name);
    }
    if (!numbers) return c;
    // Every net a number: the ports keep theirs, ground 0, the others after the largest port.
    long long next = 1;
    for (const auto& p : c.ports) {
        if (!allDigits(p) || p.size() > 9) fail("module port " + p + " is not a number (/num)");
        next = std::max(next, std::stoll(p) + 1);
    }
    // Each distinct net name is numbered once, in the order it is first met by instance and pin;
    // names already numbered keep theirs, so with ports 3 and 7 the nets "0", "IN", "3", "IN"
    // become 0, 8, 3, 8.
    std::map<std::string, std::string> number;
    number["0"] = "0";
    for (const auto& p : c.ports) number[p] = p;
    for (auto& pins : c.nets)
        for (auto& n : pins) {
            auto it = number.find(n);
            if (it == number.end()) it = number.emplace(n, std::to_string(next++)).first;
            n = it->second;
        }
    return c;
}

// Each port after a blank, ready to follow the subcircuit name: ports A and B give " A B", none
// gives "".
std::string portList(const Circuit& c) {
    std::string out;
    for (const auto& p : c.ports) out += " " + p;
    return out;
}

// The open schematic whose file has that key, if any.
template <class D>
auto openSchematic(const Workbench& wb, D& d, const std::string& k) -> decltype(&d.windows.front().schematics.front()) {
    // Documents without a path cannot match a file key and are skipped; a path whose key cannot be
    // made is skipped too, so one bad path does not end the search.
    for (auto& w : d.windows)
        for (auto& s : w.schematics) {
            if (s.path.empty()) continue;
            try {
                if (wb.files.key(s.path) == k) return &s;
            } catch (const ScriptError&) {
            }
        }
    return nullptr;
}

class Netlister {
public:
    // Holds references to the sources and options, so it must not outlive them; buildNetlist makes
    // a fresh one for each netlist.
    Netlister(const NetlistSources& from, const NetlistOptions& o) : from_(from), opt_(o) {}

    std::string run(const Schematic& top) {
        // The top file goes on the stack so a block that leads back to it is reported as a loop.
        if (!top.path.empty()) stack_.push_back(key(top.path, "the schematic"));
        bool asSubckt = !opt_.subckt.empty();
        // Reserving the subcircuit's own name makes a block file of the same base name fail in
        // blockOf.
        if (asSubckt) names_[lower(opt_.subckt)] = "the subcircuit being written";
        Circuit c = circuitOf(top, asSubckt, opt_.numbers);
        std::string body = lines(top, c, asSubckt ? "$" + opt_.subckt : "");
        if (asSubckt) {
            if (c.ports.empty()) fail("the schematic has no module ports to be the pins of subcircuit " + opt_.subckt);
            // The blocks' definitions stand before the .subckt line, each a definition of its own
            // at the top level.
            return defs_ + ".subckt " + opt_.subckt + portList(c) + "\n" + body + ".ends " + opt_.subckt + "\n";
        }
        std::string text = top.text;
        // The text window is made to end with a line feed so `.end` always starts a line.
        if (!text.empty() && text.back() != '\n') text += '\n';
        return "* " + oneLine(top.name()) + "\n" + defs_ + body + text + ".end\n";
    }

private:
    struct Block {
        std::string name;
        std::size_t ports = 0;
    };
    const NetlistSources& from_;
    const NetlistOptions& opt_;
    // blockOf appends a block only after its own body, and with it its inner blocks, has been
    // written, which gives the inner-first order.
    std::string defs_;                          // the blocks' subcircuits, each after those it uses
    std::map<std::string, std::string> names_;  // subcircuit name (lower case) -> whose it is
    std::map<std::string, Block> written_;      // file key -> its subcircuit
    std::vector<std::string> stack_;            // the files being written, outermost first
    // Owns schematics read from files, so the pointers find returns stay valid for the whole run.
    std::vector<std::unique_ptr<Schematic>> read_;

    std::string key(const std::string& path, const std::string& what) {
        try {
            return from_.wb.files.key(path);
        } catch (const ScriptError& e) {
            fail(what + ": " + e.what());
        }
    }

    // The element lines of a circuit.
    std::string lines(const Schematic& s, const Circuit& c, const std::string& block) {
        std::string out;
        for (std::size_t i = 0; i < s.instances.size(); ++i) {
            const Instance& inst = s.instances[i];
            // Instances without a reference or pins, and module ports, give no element line.
            if (inst.ref().empty() || inst.pins.empty() || isModulePort(inst)) continue;  // marks and ports
            TemplateContext t;
            t.inst = &inst;
            for (std::size_t k : pinsInNumberOrder(inst)) {
                t.nodes.push_back(c.nets[i][k]);
                t.pinNames.push_back(inst.pins[k].name);
            }
            // A block is named by its `schematic_path` property, else by its component; either
            // makes the instance a subcircuit call instead of a template expansion.
            std::string file = inst.props.value("schematic_path");
            if (file.empty()) file = inst.component;
            if (!file.empty()) {
                Block b = blockOf(s, inst, file);
                // The call must give one node per module port, else the subcircuit line would not
                // match its definition.
                if (b.ports != t.nodes.size())
                    fail("block " + inst.ref() + " has " + std::to_string(t.nodes.size()) + " pins but subcircuit " + b.name + " has " +
                         std::to_string(b.ports) + " module ports");
                std::string ref = oneLine(inst.ref());
                // A reference already starting with X is kept; otherwise "X$" is put before it:
                // "U1" on nets 1 and 2 of block amp gives "X$U1 1 2 amp".
                out += (ref[0] == 'X' || ref[0] == 'x' ? ref : "X$" + ref);
                for (const auto& n : t.nodes) out += " " + n;
                out += " " + b.name + "\n";
                continue;
            }
            if (from_.symbols)
                if (const Symbol* sym = from_.symbols->find(inst.symbol)) t.symbolProps = &sym->props;
            t.pinNamesShown = opt_.pinNames;
            t.block = block;
            std::string tmpl = instanceTemplate(t);
            // Template faults do not name the instance, so they are rethrown here with its
            // reference and the template text.
            try {
                for (const auto& line : expandTemplate(tmpl, t)) out += line + "\n";
            } catch (const TemplateError& e) {
                fail(inst.ref() + ": " + e.what() + " in template '" + tmpl + "'");
            }
        }
        return out;
    }

    // The subcircuit of a block, written (with the blocks under it) the first time.
    Block blockOf(const Schematic& holder, const Instance& inst, const std::string& file) {
        // A relative file is taken from the holder's folder: holder "/p/top.sch" and "amp.sch"
        // give "/p/amp.sch"; a holder without a path leaves it as translated.
        std::string path = from_.wb.translate(file);
        if (!isAbsolute(path) && !holder.path.empty()) {
            auto cut = holder.path.find_last_of("/\\");
            if (cut != std::string::npos) path = holder.path.substr(0, cut + 1) + path;
        }
        std::string k = key(path, "block " + inst.ref());
        // A block used by several instances is written once and its name and port count reused.
        if (auto w = written_.find(k); w != written_.end()) return w->second;
        // The chain is printed from the first place the file appears on the stack: stack top, a
        // and key top give "top > a > top".
        if (std::find(stack_.begin(), stack_.end(), k) != stack_.end()) {
            std::string chain;
            for (auto it = std::find(stack_.begin(), stack_.end(), k); it != stack_.end(); ++it) chain += from_.wb.files.full(*it) + " > ";
            fail("the hierarchy loops: " + chain + from_.wb.files.full(k));
        }
        const Schematic* child = find(k);
        if (!child) fail("block " + inst.ref() + ": cannot open schematic '" + file + "'");
        std::string name = lastPart(from_.wb.files.full(k));
        // The name is the file name without its last extension; a leading dot alone (".sch") is
        // kept as the name.
        if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
        if (name.find_first_of(" \t\r\n") != std::string::npos) fail("block " + inst.ref() + ": '" + oneLine(name) + "' cannot be a subcircuit name");
        // Two different files whose names differ only in case, or match the /subckt name, would
        // clash as subcircuits and are refused.
        auto taken = names_.emplace(lower(name), from_.wb.files.full(k));
        if (!taken.second) fail(taken.first->second + " and " + from_.wb.files.full(k) + " would both be subcircuit " + name);
        // The key stays on the stack only while the child's body is written, so the same file used
        // again later is found in written_ and not taken for a loop.
        stack_.push_back(k);
        Circuit c = circuitOf(*child, true, opt_.numbers);
        std::string body = lines(*child, c, "$" + name);
        stack_.pop_back();
        defs_ += ".subckt " + name + portList(c) + "\n" + body + ".ends " + name + "\n";
        return written_[k] = Block{name, c.ports.size()};
    }

    // A schematic by its file: the open document, else the file as it is.
    const Schematic* find(const std::string& k) {
        // A block open in a window is used as it stands there, unsaved changes included; only
        // otherwise is the file read.
        if (from_.desktop)
            if (const Schematic* open = openSchematic(from_.wb, *from_.desktop, k)) return open;
        const std::string* text = from_.wb.files.read(k);
        if (!text) return nullptr;
        SchematicFile f = readSchematic(*text, "Netlist: '" + from_.wb.files.full(k) + "'");
        read_.push_back(std::make_unique<Schematic>(std::move(f.doc)));
        // The full path is set so the child's own relative blocks resolve from its folder.
        read_.back()->path = from_.wb.files.full(k);
        return read_.back().get();
    }
};

}  // namespace

std::string buildNetlist(const Schematic& s, const NetlistSources& from, const NetlistOptions& options) {
    return Netlister(from, options).run(s);
}

void registerNetlist(Registry& r, Workbench& wb, Desktop& d, SymbolLibrary& symbols) {
    // Netlist [/path SCHEMATIC] [/subckt NAME [/num]] [/nopinnames] [/diag WORD] FILE:
    // writes the netlist of the current schematic (or of the schematic file
    // SCHEMATIC, open or not) to FILE; /subckt writes it as subcircuit NAME.
    // Nothing is written when the netlist fails.
    r.add(CommandDef{"Netlist", 1, 1, {{"path", true}, {"subckt", true}, {"num"}, {"nopinnames"}, {"diag", true}},
                     [&wb, &d, &symbols](Interpreter&, const CommandArgs& c) {
        NetlistOptions o;
        o.pinNames = !c.has("nopinnames");
        o.numbers = c.has("num");
        if (c.has("subckt")) {
            o.subckt = c.arg("subckt");
            if (o.subckt.empty() || o.subckt.find_first_of(" \t\r\n") != std::string::npos)
                fail("'" + o.subckt + "' cannot be a subcircuit name");
        }
        // Numbered nets are only offered for subcircuit output.
        if (o.numbers && !c.has("subckt")) throw HostFault("Netlist: /num goes with /subckt NAME");
        NetlistSources from{wb, &d, &symbols};
        Schematic* target = nullptr;
        // Holds a schematic read from a file alive while target points into it.
        SchematicFile read;
        if (c.has("path")) {
            std::string path = c.arg("path");
            std::string k;
            try {
                k = wb.files.key(wb.translate(path));
            } catch (const ScriptError& e) {
                fail(e.what());
            }
            target = openSchematic(wb, d, k);
            if (!target) {
                const std::string* text = wb.files.read(k);
                if (!text) fail("cannot open schematic '" + path + "'");
                read = readSchematic(*text, "Netlist: '" + path + "'");
                read.doc.path = wb.files.full(k);
                target = &read.doc;
            }
        } else {
            target = d.currentSchematic();
            if (!target) fail("no schematic is open");
        }
        // The whole text is built before the write, so a failing netlist leaves FILE untouched.
        std::string text = buildNetlist(*target, from, o);
        try {
            wb.files.write(wb.translate(c.words[0]), text);
        } catch (const ScriptError& e) {
            fail(e.what());
        }
        // The flag is set only after the write has succeeded.
        target->netlisted = true;
    }});
    // AppendTextWindow TEXT | AppendTextWindow /file FILE: adds the text (or
    // the file's whole text) at the end of the current schematic's text
    // window, on a line of its own.
    r.add(CommandDef{"AppendTextWindow", 0, 1, {{"file", true}}, [&wb, &d](Interpreter&, const CommandArgs& c) {
        // The two sides are equal exactly when both or neither are given, which is the fault.
        if (c.has("file") == !c.words.empty()) throw HostFault("AppendTextWindow: give the text, or /file FILE, not both");
        Schematic* s = d.currentSchematic();
        if (!s) throw ScriptError("AppendTextWindow: no schematic is open");
        std::string add;
        if (c.has("file")) {
            const std::string* text = nullptr;
            try {
                text = wb.files.read(wb.files.key(wb.translate(c.arg("file"))));
            } catch (const ScriptError& e) {
                throw ScriptError(std::string("AppendTextWindow: ") + e.what());
            }
            if (!text) throw ScriptError("AppendTextWindow: cannot read '" + c.arg("file") + "'");
            add = *text;
        } else {
            add = c.words[0];
        }
        // A line feed is put between only when the window has text not ending in one and something
        // is added, so an empty addition changes nothing.
        if (!s->text.empty() && s->text.back() != '\n' && !add.empty()) s->text += '\n';
        s->text += add;
        s->modified = true;
    }});
}

}  // namespace vh
