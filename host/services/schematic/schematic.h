// The schematic document: its properties, its instances (each with a handle,
// a symbol, properties with flags, a place and an orientation, pins), its
// wires, and the selection in the order it was made.  The documents family
// keeps schematics in windows and tabs and writes them to files; the schematic
// family gives scripts their built-ins (Prop, PropValue, Select, Inst...);
// probing, netlisting and the editors of later families read the same model.
// docs/schematic.md describes it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vh {

// Bits of a property's flags, as PropFlags gives them.
namespace prop_flags {
constexpr unsigned kHidden = 1u << 0;      // not shown on the schematic
constexpr unsigned kProtected = 1u << 7;   // a template the editors keep as it is
constexpr unsigned kCodeShift = 17;        // bits 17-18: secured against literal editing
constexpr unsigned kCodeMask = 3u << kCodeShift;
// The flags that say how a property is displayed (Prop /flags copies them).
constexpr unsigned kDisplay = kHidden;
}  // namespace prop_flags

// Orientations 0-7: 0-3 rotate by 0, 90, 180, 270 degrees; 4-7 mirror first.
struct Point {
    long x = 0, y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};
Point orient(Point offset, int orientation);

struct Prop {
    std::string name;  // as first written; matched without regard to case
    std::string value;
    unsigned flags = 0;
    // Where its text is shown when not hidden: at a fixed place of the
    // symbol (`placed`, AddProp with a position), or beside pin `pin` of the
    // instance (1-based in pin-number order, Prop /pinloc); else where the
    // editor puts it.
    bool placed = false;
    Point at{};
    int pin = 0;
    bool operator==(const Prop& o) const {
        return name == o.name && value == o.value && flags == o.flags && placed == o.placed && at == o.at && pin == o.pin;
    }
};

// Properties in the order they were first set; names match without regard to case.
struct Props {
    std::vector<Prop> items;

    const std::string* get(const std::string& name) const;
    const Prop* find(const std::string& name) const;
    Prop* find(const std::string& name);
    // Sets the value; a property that exists keeps its name's spelling and its flags.
    Prop& set(const std::string& name, const std::string& value);
    // Removes it; false when there was none.
    bool erase(const std::string& name);
    // The value, or "" when there is none.
    std::string value(const std::string& name) const;
};

// A pin of a symbol or an instance: its name and number as the symbol gives
// them, its offset from the origin before rotation, and how the symbol shows
// its name: a label at an offset from the pin point, in a style (AddPin; see
// docs/symbols.md), and whether it opens or closes a group of pins
// (vecopenl, vecclose; one pin may do both).
struct Pin {
    std::string name;
    std::string number;  // the pin's number as text ("1", "2"...)
    long x = 0, y = 0;   // the offset in the symbol
    bool labelled = false;  // dx, dy and style are given
    long dx = 0, dy = 0;
    unsigned style = 0;
    bool groupOpen = false, groupClose = false;
    bool operator==(const Pin& o) const {
        return name == o.name && number == o.number && x == o.x && y == o.y && labelled == o.labelled && dx == o.dx &&
               dy == o.dy && style == o.style && groupOpen == o.groupOpen && groupClose == o.groupClose;
    }
};

// A symbol's drawing, in symbol units with y growing downward: straight
// lines, and elliptic arcs given by the ellipse's bounding box and a start
// and an end point, drawn counter-clockwise (as seen) from the start to the
// end; a start equal to the end draws the whole ellipse.
struct Segment {
    Point a{}, b{};
    bool operator==(const Segment& o) const { return a == o.a && b == o.b; }
};
struct Arc {
    long left = 0, top = 0, right = 0, bottom = 0;
    Point start{}, end{};
    bool operator==(const Arc& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom && start == o.start && end == o.end;
    }
};

struct Instance {
    int handle = 0;  // unique within its schematic, never reused
    std::string symbol;
    Props props;     // `ref` is the reference
    bool unresolved = false;  // its symbol could not be found
    Point at;        // the origin's place on the sheet
    int orientation = 0;
    std::vector<Pin> pins;
    // The names the simulation gives the currents into its pins where they
    // are not REF#NAME (set from a scenario), by pin; may be shorter than pins.
    std::vector<std::string> pinCurrents;
    // A hierarchical component (placed with Inst /comp): the file it shows.
    std::string component;

    std::string ref() const { return props.value("ref"); }
    // Where pin `k` is on the sheet.
    Point pinAt(std::size_t k) const;
};

// A symbol: what an instance is placed from.  The symbol library holds them;
// a schematic that can be placed as a hierarchical component embeds one.
struct Symbol {
    std::string name;         // matched without regard to case
    std::string group;        // "|" between levels; "" at the top
    std::string description;
    Props props;              // `ref` is the reference's prefix ("R?")
    std::vector<Pin> pins;    // pin points in drawing coordinates
    bool local = false;       // in the user's local library (saved or generated here)
    // The drawing, in the coordinates of the pins; the origin is the point
    // that lands where an instance is placed (pins' offsets are from it).
    Point origin{};
    std::vector<Segment> segments;
    std::vector<Arc> arcs;
    // The pins as an instance takes them: offsets from the origin.
    std::vector<Pin> placedPins() const {
        std::vector<Pin> out = pins;
        for (auto& p : out) {
            p.x -= origin.x;
            p.y -= origin.y;
        }
        return out;
    }
};

struct Wire {
    Point a, b;
};

// A bus: a name and its wires.  Bus wires join no pin and no ordinary wire;
// the simulation names its bits NAME#0, NAME#1...
struct Bus {
    std::string name;
    std::vector<Wire> wires;
};

struct Schematic {
    std::string path;      // full path as scripts see it; "" while untitled
    std::string untitled;  // the name of an untitled schematic ("Untitled1")
    std::string title;
    std::string mode = "Veldrane";  // the simulator mode it was drawn for
    Props props;
    std::vector<Instance> instances;
    std::vector<Wire> wires;
    std::vector<Symbol> embedded;  // its own symbol, when it can be placed as a component
    // Selected instances' handles, in the order they were selected.
    std::vector<int> selection;
    // Selected property texts: the instance's handle and the property's name.
    std::vector<std::pair<int, std::string>> propertySelection;
    // Highlighted instances' handles, in the order they were highlighted
    // (SetHighlight); the selection is apart from it.
    std::vector<int> highlighted;
    // Its place in the hierarchy: "" at the top, else the path of references
    // of the instances above it ("X1.X3").
    std::string reference;
    // Whether its nets have been named by netlisting it (probes see no net
    // names while false).
    bool netlisted = true;
    std::vector<Bus> buses;
    // The text window: netlist lines of the user's (analyses, .lib, .options...)
    // written after the instances' lines.
    std::string text;
    bool modified = false;
    bool readOnly = false;
    int lastHandle = 0;  // the greatest handle ever given

    // Its path, or the name of an untitled one.
    std::string name() const { return path.empty() ? untitled : path; }
    // New, untitled, unmodified and holding nothing.
    bool blank() const {
        return path.empty() && !modified && instances.empty() && wires.empty() && props.items.empty() && title.empty() &&
               text.empty();
    }
    int nextHandle() const;

    Instance* instance(int handle);
    const Instance* instance(int handle) const;
    bool selected(int handle) const;
    void select(int handle);      // added last when not yet selected
    void unselect(int handle);
    void unselectAll() { selection.clear(); }
    // The selected instances in selection order.
    std::vector<Instance*> selectedInstances();
    // Adds an instance with the next handle; returns it.
    Instance& add(Instance i);
    void remove(int handle);
};

}  // namespace vh
