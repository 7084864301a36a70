// The schematic document's model (schematic.h).
#include "schematic.h"

#include <algorithm>

#include "../../lang/value.h"

namespace vh {

// Scans the properties in the order they were set and returns the first whose name matches without
// regard to case, so "REF" finds a property written "ref".
const Prop* Props::find(const std::string& name) const {
    for (const auto& p : items)
        if (iequals(p.name, name)) return &p;
    return nullptr;
}

Prop* Props::find(const std::string& name) {
    for (auto& p : items)
        if (iequals(p.name, name)) return &p;
    return nullptr;
}

const std::string* Props::get(const std::string& name) const {
    const Prop* p = find(name);
    return p ? &p->value : nullptr;
}

std::string Props::value(const std::string& name) const {
    const Prop* p = find(name);
    return p ? p->value : std::string();
}

// An existing property keeps its flags, place, pin and spelling, and only its value changes. A new
// one is appended with flags 0. The returned reference points into `items`, so a later append can
// leave it dangling.
Prop& Props::set(const std::string& name, const std::string& value) {
    if (Prop* p = find(name)) {
        p->value = value;
        return *p;
    }
    items.push_back(Prop{name, value, 0});
    return items.back();
}

// Removes only the first property that matches and returns at once, because `erase` leaves `it`
// invalid.
bool Props::erase(const std::string& name) {
    for (auto it = items.begin(); it != items.end(); ++it)
        if (iequals(it->name, name)) {
            items.erase(it);
            return true;
        }
    return false;
}

// Mirrors first, then turns a quarter at a time with (x, y) becoming (-y, x); `o & 3` gives the
// number of turns for 4-7 as well. Orientation 5 and point (2, 1) give mirrored (-2, 1), then
// after one turn (-1, -2).
Point orient(Point p, int o) {
    if (o >= 4) p.x = -p.x;  // mirrored about the vertical axis first
    for (int k = 0; k < (o & 3); ++k) p = Point{-p.y, p.x};
    return p;
}

Point Instance::pinAt(std::size_t k) const {
    Point d = orient(Point{pins[k].x, pins[k].y}, orientation);
    return Point{at.x + d.x, at.y + d.y};
}

// Takes the greatest of `lastHandle` and every handle held, plus one, so a handle above
// `lastHandle` is not given again. With `lastHandle` 3 and an instance with handle 7, the result
// is 8.
int Schematic::nextHandle() const {
    int h = lastHandle;
    for (const auto& i : instances) h = std::max(h, i.handle);
    return h + 1;
}

Instance* Schematic::instance(int handle) {
    for (auto& i : instances)
        if (i.handle == handle) return &i;
    return nullptr;
}

const Instance* Schematic::instance(int handle) const {
    for (const auto& i : instances)
        if (i.handle == handle) return &i;
    return nullptr;
}

bool Schematic::selected(int handle) const {
    return std::find(selection.begin(), selection.end(), handle) != selection.end();
}

void Schematic::select(int handle) {
    if (!selected(handle)) selection.push_back(handle);
}

void Schematic::unselect(int handle) {
    selection.erase(std::remove(selection.begin(), selection.end(), handle), selection.end());
}

// A handle in `selection` with no instance is skipped, so the result can be shorter than
// `selection`.
std::vector<Instance*> Schematic::selectedInstances() {
    std::vector<Instance*> out;
    for (int h : selection)
        if (Instance* i = instance(h)) out.push_back(i);
    return out;
}

// Any handle the caller put in `i` is replaced. Storing it in `lastHandle` keeps it from being
// given again after the instance is removed.
Instance& Schematic::add(Instance i) {
    i.handle = nextHandle();
    lastHandle = i.handle;
    instances.push_back(std::move(i));
    return instances.back();
}

// Drops the handle from the selection and the highlight before the instance itself.
// `propertySelection` is left as it is here.
void Schematic::remove(int handle) {
    unselect(handle);
    highlighted.erase(std::remove(highlighted.begin(), highlighted.end(), handle), highlighted.end());
    instances.erase(std::remove_if(instances.begin(), instances.end(), [&](const Instance& i) { return i.handle == handle; }),
                    instances.end());
}

}  // namespace vh
