// The workbench model that the services share: options, system values, the
// sandbox, the user's part (answers), timers and the record of the run.
// Later families add their own models beside these.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../lang/interp.h"
#include "../../lang/registry.h"
#include "vfs.h"

namespace vh {

using json = nlohmann::json;

// Gives the user's answer to a dialog.  The scenario answers from its list;
// the interactive shell asks on the terminal.
class Answerer {
public:
    virtual ~Answerer() = default;
    // `dialog` is the dialog's name, `args` what it shows.  Throws HostFault
    // when no answer is prepared.
    virtual json answer(const std::string& dialog, const json& args) = 0;
};

struct Timer {
    int id = 0;
    std::string command;
    long long period = 0;
    bool running = false;
};

struct Record {
    std::vector<std::string> echo;
    json calls = json::array();
    json dialogs = json::array();
    json errors = json::array();
};

class Workbench {
public:
    Vfs files;
    // Option store; `temp` holds the options set with /temp, which the
    // record does not show as stored.
    std::map<std::string, std::string> options;  // by lower-case name
    std::map<std::string, std::string> optionNames;
    std::map<std::string, std::string> tempOptions;
    // Values the option store gives for options that are not set, by
    // lower-case name (AutoSaveInterval); not shown as stored.
    std::map<std::string, std::string> optionDefaults;
    std::map<std::string, std::string> system;  // SystemValue, by lower-case name
    std::map<std::string, std::string> paths;   // GetPath, by lower-case name
    std::map<std::string, std::string> logical; // logical path names (without %) -> full path
    Answerer* answerer = nullptr;
    Record record;
    std::vector<Timer> timers;
    int nextTimerId = 1;
    // Lines the command shell writes go here as well as to the record.
    std::function<void(const std::string&)> echoSink;
    // Table entries that are data, read by ReadFile('INTERNAL:name').
    std::function<const char*(const std::string&)> internalText;
    // Whether the file with that sandbox key is kept in use (by an open data
    // group), so that it cannot be deleted; set by the data group family.
    std::function<bool(const std::string&)> fileInUse;

    void echo(const std::string& line);
    // Shows a dialog: records it with its answer.
    json ask(const std::string& dialog, const json& args);

    std::string option(const std::string& name) const;  // "" when unset
    bool hasOption(const std::string& name) const;
    void setOption(const std::string& name, const std::string& value, bool temp);
    void unsetOption(const std::string& name);

    // Expands %NAME% logical names; unknown names stay as they are.
    std::string translate(const std::string& path) const;
};

// The lines of a text, without their line ends (a carriage return before a
// line feed is dropped too); no empty line for a final line feed.
std::vector<std::string> splitLines(const std::string& text);
// A whole number written in a text (an id, a position, a handle).
bool parseWhole(const std::string& text, long long& out);
// One number as FormatNumber(v, digits, option) writes it: engineering
// notation with f p n u m k Meg G T ('' option), 'noeng', '%', 'int'.
std::string formatNumberAs(double v, int digits, const std::string& option);
// A value as the record shows it: a list of its elements.
json valueJson(const Value& v);
// A dialog's arguments as the record shows them: one item each, a list for a
// vector of other than one element.
json argsJson(const std::vector<Value>& args);

// Each family registers its built-ins into the registry, bound to the workbench.
void registerOptions(Registry&, Workbench&);
void registerSystem(Registry&, Workbench&);
void registerMessages(Registry&, Workbench&);
void registerDialogs(Registry&, Workbench&);
void registerFiles(Registry&, Workbench&, Interpreter&);
void registerVectors(Registry&, Workbench&);
void registerText(Registry&, Workbench&);
void registerMath(Registry&, Workbench&);
void registerTimers(Registry&, Workbench&);
void registerUserFunctions(Registry&, Workbench&);
void registerPaths(Registry&, Workbench&);
// Numeric functions on waveforms (YFromX, Interp, Truncate, Histogram, rms1,
// fft, diff, integ): numeric.cpp.
void registerNumeric(Registry&, Workbench&);
void registerCrossings(Registry&, Workbench&);
// Waveforms (Ref, Units, Mean1, Maxima, ComposeDigital...) read the data
// groups' vectors and x names.
class DataGroups;
void registerWaveforms(Registry&, Workbench&, DataGroups&);
// The derived-quantity and noise built-ins (GroupDelay, SumNoise, Expr,
// VectorsInGroup, Date, Time): derived.cpp.
void registerDerived(Registry&, Workbench&, DataGroups&);

}  // namespace vh
