// Model libraries: the installed library specifications, the files they name,
// the model index, the catalogs built from them.  docs/models.md describes the
// model, the formats and the built-ins.
#pragma once

#include <string>
#include <vector>

#include "../common/family.h"
#include "../common/workbench.h"
#include "spice.h"

namespace vh {

// One library file as read now.
struct LibraryFile {
    std::string key;   // the sandbox key
    std::string full;  // the full path as scripts see it
    bool ok = false;
    std::string error; // why it could not be read ("line 12: ...")
    bool system = false;  // at or below %SHAREPATH%
    std::string stamp;    // the text as read (textStamp), to see later whether it changed
    SpiceLibrary lib;
};

// A short stamp of a file's text that changes when the text does; "-" for no file.
std::string textStamp(const std::string* text);

class ModelLibraries {
public:
    std::vector<std::string> installed;    // specifications as given, in order
    std::vector<std::string> indexFiles;   // the model index: full paths of the files read by LoadModelIndex
    std::vector<LibraryFile> index;
    bool forcedChange = false;             // a scenario says the libraries changed
    std::string catalogued;                // what the last catalog (or the start) read
    bool haveCatalogued = false;
};

// A name against a pattern: `*` any run, `?` one character, others themselves
// without regard to case.
bool wildcardMatch(const std::string& pattern, const std::string& text);
// The files a specification names (a path, a folder, or a pattern in its last
// part), as sandbox keys: a pattern's and a folder's files sorted by name.
std::vector<std::string> expandSpec(const Workbench& wb, const std::string& spec);
// The installed files, each once at its first place.
std::vector<std::string> installedKeys(const Workbench& wb, const ModelLibraries& m);
LibraryFile readLibrary(const Workbench& wb, const std::string& key);
// What ModelLibsChanged compares: the installed list and each file's text.
std::string librariesFingerprint(const Workbench& wb, const ModelLibraries& m);

// The fields of a catalog line or query pattern cut at every ';', every empty
// field kept (a final ';' gives a last empty field).
std::vector<std::string> semicolonFields(const std::string& line);

// A catalog association line: NAME[,PINS];SYMBOL;LETTER;CATEGORY[;F4[;MAPPING...]].
struct Association {
    std::string name;
    int pins = -1;  // -1 when not given
    std::string symbol, letter, category, mapping;
};
// The association lines of a catalog file's text; `skipped` gets the line
// numbers of lines with fewer than four fields.
std::vector<Association> readAssociations(const std::string& text, std::vector<int>& skipped);

// The eight fields of a model's catalog line before qualifiers: bare name,
// symbol, letter, category, file, mapping, "" (prefix), engine.
std::vector<std::string> catalogFields(const SpiceModel& m, const LibraryFile& f, const std::vector<Association>& user,
                                       const std::vector<Association>& global);

// Built-ins: GetModelFiles, AddModelFiles, RemoveModelFile, LoadModelIndex,
// ModelLibsChanged, MakeCatalog, GetLibraryModels, ListDirectory, SearchModels,
// ListModels, QueryData, FindModel, RenameLibs, UserParametersDialog.
void registerModelLibraries(Registry&, Workbench&, ModelLibraries&);
void registerRenameLibs(Registry&, Workbench&, ModelLibraries&);
// WriteImportedModels (imported_models.cpp).
void registerImportedModels(Registry&, Workbench&, ModelLibraries&);

void addModelsFamily(Family&);

}  // namespace vh
