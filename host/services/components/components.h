// The component editors' family: the value dialogs (SourceDialog,
// ValueDialog, NewPassiveDialog, EditReactiveDialog, EditPotDialog,
// InputSchem), the device-parameter table (GetDeviceParameterNames),
// Evaluate of a constant expression, and the schematic's highlight and focus
// (SetHighlight, Focus).  docs/components.md describes them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "../common/family.h"
#include "../documents/documents.h"

namespace vh {

// The instance-parameter names of each kind of device, by its letter or type
// key ("R") or by letter and level ("M:3"); keys in upper case.
class DeviceParameters {
public:
    DeviceParameters();
    // The names for a letter (any case), or for a letter at a level: that
    // level's entry when there is one, else the letter's.  Empty when none.
    const std::vector<std::string>& names(const std::string& letter, const std::string& level = "") const;
    // Sets the entry of a key ("R", "M:3"); an empty list means none.
    void set(const std::string& key, std::vector<std::string> names);

private:
    std::map<std::string, std::vector<std::string>> table_;
};

// The value of a constant expression: numbers (with engineering suffixes),
// + - * / ^, unary minus and plus, parentheses.  Anything else (a variable,
// a call, a text, a vector, a comparison) and text that does not parse throw
// ScriptError "Evaluate: 'TEXT' is not a constant expression".
Value evaluateConstant(const std::string& text);

void registerEditorDialogs(Registry&, Workbench&);
void registerEvaluate(Registry&);
void registerDeviceParameters(Registry&, DeviceParameters&);
void registerHighlight(Registry&, Desktop&);

void addComponentsFamily(Family&);

}  // namespace vh
