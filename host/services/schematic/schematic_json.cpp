/*
 * Reads and writes a schematic's contents as JSON, checking every key and number on the way in and
 * throwing a runtime_error whose text names the path of the bad value, such as
 * "tab.instances[2].pins[0].offset". propsFromJson and propsJson convert property lists: a
 * property with no flags, place or pin is a bare text, and any other is an object.
 * loadSchematicContents fills a Schematic from instances, wires, buses, selection and highlight
 * lists, and schematicContentsJson writes the same keys back. Instances are read before selection
 * and highlighted, because those lists are checked against the handles already loaded. The point
 * and flag helpers serve both directions.
 */
#include "schematic_json.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "../common/scenario_json.h"

namespace vh {

using json = nlohmann::json;
using namespace sj;

namespace {

// Builds a property's flag word in three steps: the raw "flags" number first, then hidden and
// protected OR-ed in, then a "code" from 0 to 3 replacing the code bits. So {"flags": 0, "hidden":
// true, "code": 2} gives kHidden with 2 in the code field. The key list passed to onlyKeys also
// names "value", "at" and "pinloc", which the caller reads itself.
unsigned flagsFromJson(const json& o, const std::string& where) {
    onlyKeys(o, where, {"value", "flags", "hidden", "protected", "code", "at", "pinloc"});
    unsigned flags = o.contains("flags") ? static_cast<unsigned>(whole(o["flags"], where + ".flags", 0, 0xFFFFFFFFLL)) : 0;
    if (boolean(o, "hidden", where)) flags |= prop_flags::kHidden;
    if (boolean(o, "protected", where)) flags |= prop_flags::kProtected;
    // The code bits are cleared first, so "code" overrides any code bits that came in "flags"
    // rather than being OR-ed onto them.
    if (o.contains("code"))
        flags = (flags & ~prop_flags::kCodeMask) | (static_cast<unsigned>(whole(o["code"], where + ".code", 0, 3)) << prop_flags::kCodeShift);
    return flags;
}

// Coordinates must be whole numbers within ±1e9, which fits a long on any platform. Anything but a
// two-element array is rejected.
Point pointFromJson(const json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 2) throw std::runtime_error(where + ": expected [x, y]");
    return Point{static_cast<long>(whole(j[0], where + "[0]", -1'000'000'000, 1'000'000'000)),
                 static_cast<long>(whole(j[1], where + "[1]", -1'000'000'000, 1'000'000'000))};
}

json pointJson(Point p) { return json::array({p.x, p.y}); }

}  // namespace

// Returns an empty Props when the owner has no "properties" key. Each entry is either a plain
// text, taken as the value with no flags, or an object with "value" and the flag keys. An object
// may also fix where its text is shown with "at", or attach the text to pin number "pinloc" (from
// 1). Entries are set in the object's iteration order, which for nlohmann::json is sorted by key.
Props propsFromJson(const json& owner, const std::string& where) {
    Props p;
    if (!owner.contains("properties")) return p;
    const json& o = owner["properties"];
    std::string w = where + ".properties";
    if (!o.is_object()) throw std::runtime_error(w + ": expected an object");
    for (auto it = o.begin(); it != o.end(); ++it) {
        std::string pw = w + "." + it.key();
        if (it.value().is_string()) {
            p.set(it.key(), it.value().get<std::string>());
        } else if (it.value().is_object()) {
            // set returns the stored Prop, so flags and place are written onto that entry in
            // place.
            Prop& prop = p.set(it.key(), text(it.value(), "value", pw));
            prop.flags = flagsFromJson(it.value(), pw);
            // Where its text is shown: a fixed place, or beside a pin.
            if (it.value().contains("at")) {
                prop.placed = true;
                prop.at = pointFromJson(it.value()["at"], pw + ".at");
            }
            if (it.value().contains("pinloc")) prop.pin = static_cast<int>(whole(it.value()["pinloc"], pw + ".pinloc", 1, 1'000'000));
        } else {
            throw std::runtime_error(pw + ": expected a text or {\"value\": ..., \"hidden\": true}");
        }
    }
    return p;
}

// Does the reverse of propsFromJson: a property with no flags, no fixed place and no pin becomes
// its bare value. Any other property becomes an object holding the raw "flags" word plus the
// derived hidden, protected and code keys. Reading that object back gives the same flags, because
// flagsFromJson starts from the raw word and the derived keys only set bits already present.
json propsJson(const Props& p) {
    json o = json::object();
    for (const auto& prop : p.items) {
        if (!prop.flags && !prop.placed && !prop.pin) {
            o[prop.name] = prop.value;
            continue;
        }
        json f{{"value", prop.value}, {"flags", prop.flags}};
        if (prop.flags & prop_flags::kHidden) f["hidden"] = true;
        if (prop.flags & prop_flags::kProtected) f["protected"] = true;
        if (prop.flags & prop_flags::kCodeMask) f["code"] = (prop.flags & prop_flags::kCodeMask) >> prop_flags::kCodeShift;
        if (prop.placed) f["at"] = pointJson(prop.at);
        if (prop.pin) f["pinloc"] = prop.pin;
        o[prop.name] = f;
    }
    return o;
}

// Appends to s rather than replacing it: instances, wires and buses are pushed after what s
// already holds. Selection and highlighted, when given, are cleared and rebuilt. Each instance
// handle defaults to s.nextHandle() and must be positive and not repeated within this list.
void loadSchematicContents(Schematic& s, const json& j, const std::string& where) {
    if (j.contains("instances")) {
        if (!j["instances"].is_array()) throw std::runtime_error(where + ".instances: expected a list");
        std::set<int> handles;
        for (std::size_t k = 0; k < j["instances"].size(); ++k) {
            const json& ij = j["instances"][k];
            std::string iw = where + ".instances[" + std::to_string(k) + "]";
            onlyKeys(ij, iw, {"handle", "symbol", "ref", "properties", "selected", "unresolved", "at", "orientation", "pins", "component"});
            Instance i;
            i.handle = integer(ij, "handle", iw, s.nextHandle());
            if (i.handle < 1 || !handles.insert(i.handle).second) throw std::runtime_error(iw + ".handle: not a new positive handle");
            // lastHandle ends up at the largest handle loaded so far, including explicit handles
            // given in the list.
            s.lastHandle = std::max(s.lastHandle, i.handle);
            i.symbol = text(ij, "symbol", iw);
            std::string ref = text(ij, "ref", iw);
            // An empty ref adds no ref property. The other properties follow, and only their value
            // and flags are copied, so a property's "at" and "pinloc" are not carried onto an
            // instance.
            if (!ref.empty()) i.props.set("ref", ref);
            for (auto& p : propsFromJson(ij, iw).items) i.props.set(p.name, p.value).flags = p.flags;
            i.unresolved = boolean(ij, "unresolved", iw);
            if (ij.contains("at")) i.at = pointFromJson(ij["at"], iw + ".at");
            if (ij.contains("orientation")) i.orientation = static_cast<int>(whole(ij["orientation"], iw + ".orientation", 0, 7));
            i.component = text(ij, "component", iw);
            if (ij.contains("pins")) {
                if (!ij["pins"].is_array()) throw std::runtime_error(iw + ".pins: expected a list");
                for (std::size_t n = 0; n < ij["pins"].size(); ++n) {
                    const json& pj = ij["pins"][n];
                    std::string pw = iw + ".pins[" + std::to_string(n) + "]";
                    onlyKeys(pj, pw, {"name", "number", "offset", "current"});
                    Point at = pj.contains("offset") ? pointFromJson(pj["offset"], pw + ".offset") : Point{};
                    // A pin without "number" is numbered by its 1-based position, so the third pin
                    // defaults to "3". A missing offset is the origin.
                    i.pins.push_back(Pin{text(pj, "name", pw), text(pj, "number", pw, std::to_string(n + 1)), at.x, at.y});
                    std::string current = text(pj, "current", pw);
                    if (!current.empty()) {
                        // pinCurrents grows only as far as the last pin that has a current, so it
                        // may be shorter than pins. schematicContentsJson checks its size before
                        // indexing.
                        i.pinCurrents.resize(n + 1);
                        i.pinCurrents[n] = current;
                    }
                }
            }
            // The handle is copied before i is moved into the list, and the instance is selected
            // only after it is in s.
            bool selected = boolean(ij, "selected", iw);
            int handle = i.handle;
            s.instances.push_back(std::move(i));
            if (selected) s.select(handle);
        }
    }
    if (j.contains("wires")) {
        if (!j["wires"].is_array()) throw std::runtime_error(where + ".wires: expected a list");
        for (std::size_t k = 0; k < j["wires"].size(); ++k) {
            const json& wj = j["wires"][k];
            std::string ww = where + ".wires[" + std::to_string(k) + "]";
            if (!wj.is_array() || wj.size() != 2) throw std::runtime_error(ww + ": expected [[x1, y1], [x2, y2]]");
            s.wires.push_back(Wire{pointFromJson(wj[0], ww + "[0]"), pointFromJson(wj[1], ww + "[1]")});
        }
    }
    // Its place in the hierarchy, whether it has been netlisted, its buses.
    if (j.contains("reference")) s.reference = text(j, "reference", where);
    if (j.contains("netlisted")) s.netlisted = boolean(j, "netlisted", where);
    // The text window's text.
    if (j.contains("textWindow")) s.text = text(j, "textWindow", where);
    if (j.contains("buses")) {
        if (!j["buses"].is_array()) throw std::runtime_error(where + ".buses: expected a list");
        for (std::size_t k = 0; k < j["buses"].size(); ++k) {
            const json& bj = j["buses"][k];
            std::string bw = where + ".buses[" + std::to_string(k) + "]";
            onlyKeys(bj, bw, {"name", "wires"});
            Bus b;
            b.name = text(bj, "name", bw);
            // A bus must have a name and must carry a "wires" list, which may be empty.
            if (b.name.empty()) throw std::runtime_error(bw + ".name: a bus needs a name");
            if (!bj.contains("wires") || !bj["wires"].is_array()) throw std::runtime_error(bw + ".wires: expected a list");
            for (std::size_t n = 0; n < bj["wires"].size(); ++n) {
                const json& wj = bj["wires"][n];
                std::string ww = bw + ".wires[" + std::to_string(n) + "]";
                if (!wj.is_array() || wj.size() != 2) throw std::runtime_error(ww + ": expected [[x1, y1], [x2, y2]]");
                b.wires.push_back(Wire{pointFromJson(wj[0], ww + "[0]"), pointFromJson(wj[1], ww + "[1]")});
            }
            s.buses.push_back(std::move(b));
        }
    }
    // An explicit selection list replaces the selection built from each instance's "selected". Its
    // order becomes the selection order, and every handle in it must name an instance already
    // loaded.
    if (j.contains("selection")) {
        // The order in which the instances were selected, by handle.
        if (!j["selection"].is_array()) throw std::runtime_error(where + ".selection: expected a list of handles");
        s.selection.clear();
        for (std::size_t k = 0; k < j["selection"].size(); ++k) {
            std::string sw = where + ".selection[" + std::to_string(k) + "]";
            int h = static_cast<int>(whole(j["selection"][k], sw, 1, 1'000'000'000));
            if (!s.instance(h)) throw std::runtime_error(sw + ": no instance has handle " + std::to_string(h));
            s.select(h);
        }
    }
    if (j.contains("highlighted")) {
        // The highlighted instances, by handle.
        if (!j["highlighted"].is_array()) throw std::runtime_error(where + ".highlighted: expected a list of handles");
        s.highlighted.clear();
        for (std::size_t k = 0; k < j["highlighted"].size(); ++k) {
            std::string hw = where + ".highlighted[" + std::to_string(k) + "]";
            int h = static_cast<int>(whole(j["highlighted"][k], hw, 1, 1'000'000'000));
            if (!s.instance(h)) throw std::runtime_error(hw + ": no instance has handle " + std::to_string(h));
            // A handle repeated in highlighted is kept once, at its first place.
            if (std::find(s.highlighted.begin(), s.highlighted.end(), h) == s.highlighted.end()) s.highlighted.push_back(h);
        }
    }
}

// Writes each instance with all its keys, including false and default values. Each pin also gets
// "at", its position computed by pinAt alongside its stored offset.
void schematicContentsJson(const Schematic& s, json& out) {
    json inst = json::array();
    for (const auto& i : s.instances) {
        json ij{{"handle", i.handle}, {"symbol", i.symbol}, {"ref", i.ref()}, {"properties", propsJson(i.props)},
                {"selected", s.selected(i.handle)}, {"unresolved", i.unresolved}, {"at", pointJson(i.at)},
                {"orientation", i.orientation}};
        if (!i.component.empty()) ij["component"] = i.component;
        if (!i.pins.empty()) {
            json pins = json::array();
            for (std::size_t k = 0; k < i.pins.size(); ++k)
            {
                pins.push_back(json{{"name", i.pins[k].name},
                                    {"number", i.pins[k].number},
                                    {"offset", pointJson(Point{i.pins[k].x, i.pins[k].y})},
                                    {"at", pointJson(i.pinAt(k))}});
                if (k < i.pinCurrents.size() && !i.pinCurrents[k].empty()) pins.back()["current"] = i.pinCurrents[k];
            }
            ij["pins"] = pins;
        }
        inst.push_back(ij);
    }
    out["instances"] = inst;
    json wires = json::array();
    for (const auto& w : s.wires) wires.push_back(json::array({pointJson(w.a), pointJson(w.b)}));
    out["wires"] = wires;
    if (!s.reference.empty()) out["reference"] = s.reference;
    // netlisted is written only when false, and reference only when non-empty. On load, either key
    // is skipped when absent.
    if (!s.netlisted) out["netlisted"] = false;
    out["textWindow"] = s.text;
    if (!s.buses.empty()) {
        json buses = json::array();
        for (const auto& b : s.buses) {
            json bw = json::array();
            for (const auto& w : b.wires) bw.push_back(json::array({pointJson(w.a), pointJson(w.b)}));
            buses.push_back(json{{"name", b.name}, {"wires", bw}});
        }
        out["buses"] = buses;
    }
    // Selection and highlighted are written as handle arrays, with selection in its stored order.
    out["selection"] = s.selection;
    out["highlighted"] = s.highlighted;
}

}  // namespace vh
