// What a family of built-ins gets when the host puts it in: the registry to
// add its commands and functions to, the workbench they share, the
// interpreter, the models of the other families, and the scenario's sections
// and steps.  A family depends on this header and on the models it reads,
// never on the host that assembles it (host/core).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "workbench.h"

namespace vh {

// One model per thing, shared by every family that uses it: the family that
// owns a model and the families that read it ask for it by its type and get
// the same object, made on the first request.
class Models {
public:
    template <class T>
    T& get() {
        auto& slot = models_[std::type_index(typeid(T))];
        if (!slot) slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(slot.get());
    }
    template <class T>
    const T* find() const {
        auto it = models_.find(std::type_index(typeid(T)));
        return it == models_.end() ? nullptr : static_cast<const T*>(it->second.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> models_;
};

// A model section of a scenario: `load` prepares the model from the
// scenario's key before the run, `save` gives its final state for the record
// (either may be empty).
struct Section {
    std::function<void(const json&)> load;
    std::function<json()> save;
};

// A step of a scenario's run besides command lines ({"timer": 1},
// {"menu": "..."}); the shell offers each as a #NAME action.
using Step = std::function<void(const json&)>;

struct Family {
    Registry& registry;
    Workbench& wb;
    Interpreter& interp;
    Models& models;
    std::map<std::string, Section>& sections;
    std::map<std::string, Step>& steps;
    // Run once the workbench is set up (a scenario's files and sections
    // loaded, or the shell about to start), before the first command line.
    std::vector<std::function<void()>>& ready;
};

// Each family's entry point: registers its built-ins and scenario sections.
using FamilyInstaller = void (*)(Family&);

// The small stateless families together (common/).
void addCommonFamily(Family&);

}  // namespace vh
