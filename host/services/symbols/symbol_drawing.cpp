// Drawing symbols by program: CreateSym begins a symbol, AddSeg, AddArc,
// AddPin and AddProp add to it, EndSym stores it (in the local library, or
// in a symbol library file and the library); GetSymbolFiles and
// AddSymbolFiles keep the list of installed symbol library files.
// docs/symbols.md describes them.
#include <cmath>

#include "../../lang/errors.h"
#include "symbols.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

// A whole number written in a word, within [lo, hi]; else a script error
// naming the command and what the word was for.
long long wholeWord(const std::string& w, const char* fn, const std::string& what, long long lo, long long hi) {
    double v = 0;
    if (!parseNumber(w, v) || !std::isfinite(v) || v != std::floor(v) || v < static_cast<double>(lo) ||
        v > static_cast<double>(hi))
        throw ScriptError(std::string(fn) + ": " + what + " '" + w + "' is not a whole number" +
                          (lo == 0 ? " from 0" : lo == 1 ? " from 1" : ""));
    return static_cast<long long>(v);
}

constexpr long long kFar = 1'000'000'000;

long coord(const std::string& w, const char* fn, const char* what) {
    return static_cast<long>(wholeWord(w, fn, what, -kFar, kFar));
}

// The symbol being drawn; a script error naming the command when there is none.
Symbol& pending(SymbolLibrary& lib, const char* fn) {
    if (!lib.drawing) throw ScriptError(std::string(fn) + ": no symbol is being drawn (CreateSym begins one)");
    return lib.pending;
}

// The sandbox key of a library file named in a command; messages begin with fn.
std::string libraryKey(Workbench& wb, const std::string& path, const char* fn) {
    if (path.empty()) throw ScriptError(std::string(fn) + ": the library file has no name");
    std::string key;
    try {
        key = wb.files.key(wb.translate(path));
    } catch (const ScriptError& e) {
        throw ScriptError(std::string(fn) + ": " + e.what());
    }
    if (wb.files.isDir(key)) throw ScriptError(std::string(fn) + ": '" + path + "' is a folder");
    return key;
}

// Stores a finished symbol into the library file at `path` (read, the symbol
// added or put in place of its namesake, written back).
void storeInFile(Workbench& wb, const std::string& path, const Symbol& s) {
    std::string key = libraryKey(wb, path, "EndSym");
    std::vector<Symbol> symbols;
    if (const std::string* text = wb.files.read(key)) {
        try {
            symbols = readSymbolLibrary(*text, path);
        } catch (const ScriptError& e) {
            throw ScriptError(std::string("EndSym: ") + e.what());
        }
    }
    if (wb.files.isReadOnly(key)) throw ScriptError("EndSym: '" + path + "' is read-only");
    bool replaced = false;
    for (auto& old : symbols)
        if (iequals(old.name, s.name)) {
            old = s;
            replaced = true;
        }
    if (!replaced) symbols.push_back(s);
    try {
        wb.files.write(wb.translate(path), writeSymbolLibrary(symbols));
    } catch (const ScriptError& e) {
        throw ScriptError(std::string("EndSym: ") + e.what());
    }
}

}  // namespace

void registerSymbolDrawing(Registry& r, Workbench& wb, SymbolLibrary& lib) {
    // CreateSym /local NAME [DESCRIPTION [CATALOG]]
    // CreateSym /file LIBFILE NAME [DESCRIPTION [CATALOG]]
    // Begins drawing a symbol: for the local library, or for the symbol
    // library file LIBFILE.  The catalog is the group it is listed under.
    r.add(CommandDef{"CreateSym", 1, 3, {{"local"}, {"file", true}}, [&wb, &lib](Interpreter&, const CommandArgs& c) {
        if (c.has("local") == c.has("file"))
            throw HostFault("CreateSym: give /local, or /file and the library file, before the name");
        if (lib.drawing) throw ScriptError("CreateSym: symbol '" + lib.pending.name + "' is still being drawn (EndSym ends it)");
        if (c.words[0].empty()) throw ScriptError("CreateSym: a symbol needs a name");
        std::string file;
        if (c.has("file")) {
            file = c.arg("file");
            libraryKey(wb, file, "CreateSym");
        }
        Symbol s;
        s.name = c.words[0];
        s.description = c.words.size() > 1 ? c.words[1] : "";
        s.group = c.words.size() > 2 ? c.words[2] : "";
        s.local = !c.has("file");
        lib.pending = std::move(s);
        lib.pendingFile = file;
        lib.drawing = true;
    }});
    // AddSeg X1 Y1 X2 Y2: a straight line.
    r.add(CommandDef{"AddSeg", 4, 4, {}, [&lib](Interpreter&, const CommandArgs& c) {
        Symbol& s = pending(lib, "AddSeg");
        Segment seg{Point{coord(c.words[0], "AddSeg", "x1"), coord(c.words[1], "AddSeg", "y1")},
                    Point{coord(c.words[2], "AddSeg", "x2"), coord(c.words[3], "AddSeg", "y2")}};
        s.segments.push_back(seg);
    }});
    // AddArc LEFT TOP RIGHT BOTTOM XS YS XE YE: the arc of the ellipse in that
    // box from the start point counter-clockwise to the end point; the whole
    // ellipse when they are the same.
    r.add(CommandDef{"AddArc", 8, 8, {}, [&lib](Interpreter&, const CommandArgs& c) {
        Symbol& s = pending(lib, "AddArc");
        static const char* names[] = {"left", "top", "right", "bottom", "xs", "ys", "xe", "ye"};
        long v[8];
        for (int k = 0; k < 8; ++k) v[k] = coord(c.words[k], "AddArc", names[k]);
        if (v[0] >= v[2] || v[1] >= v[3]) throw ScriptError("AddArc: the box needs left < right and top < bottom");
        s.arcs.push_back(Arc{v[0], v[1], v[2], v[3], Point{v[4], v[5]}, Point{v[6], v[7]}});
    }});
    // AddPin NAME NUMBER X Y [DX DY [STYLE]] [vecopenl] [vecclose]: a pin at
    // X, Y; its name shown at DX, DY from it in STYLE (0 when not given);
    // vecopenl and vecclose mark the first and last pins of a group.
    r.add(CommandDef{"AddPin", 4, 9, {}, [&lib](Interpreter&, const CommandArgs& c) {
        Symbol& s = pending(lib, "AddPin");
        const auto& w = c.words;
        Pin p;
        p.name = w[0];
        if (p.name.empty()) throw ScriptError("AddPin: a pin needs a name");
        long long number = wholeWord(w[1], "AddPin", "the pin number", 1, kFar);
        p.number = std::to_string(number);
        p.x = coord(w[2], "AddPin", "x");
        p.y = coord(w[3], "AddPin", "y");
        std::size_t end = w.size();
        while (end > 4) {
            if (iequals(w[end - 1], "vecclose") && !p.groupClose && !p.groupOpen) {
                p.groupClose = true;
            } else if (iequals(w[end - 1], "vecopenl") && !p.groupOpen) {
                p.groupOpen = true;
            } else {
                break;
            }
            --end;
        }
        std::size_t label = end - 4;
        if (label == 1) throw ScriptError("AddPin: the label offset needs dx and dy, not '" + w[4] + "' alone");
        if (label > 3) throw ScriptError("AddPin: unexpected word '" + w[7] + "' after the label style");
        if (label >= 2) {
            p.labelled = true;
            p.dx = coord(w[4], "AddPin", "dx");
            p.dy = coord(w[5], "AddPin", "dy");
            if (label == 3) p.style = static_cast<unsigned>(wholeWord(w[6], "AddPin", "the label style", 0, 0xFFFFFFFFLL));
        }
        for (const auto& old : s.pins) {
            if (iequals(old.name, p.name)) throw ScriptError("AddPin: symbol '" + s.name + "' already has a pin named '" + p.name + "'");
            if (old.number == p.number)
                throw ScriptError("AddPin: symbol '" + s.name + "' already has pin number " + p.number + " ('" + old.name + "')");
        }
        s.pins.push_back(std::move(p));
    }});
    // AddProp NAME VALUE FLAGS [X Y]: a property with its flags; X, Y fix
    // where its text is shown.
    r.add(CommandDef{"AddProp", 3, 5, {}, [&lib](Interpreter&, const CommandArgs& c) {
        Symbol& s = pending(lib, "AddProp");
        const auto& w = c.words;
        if (w.size() == 4) throw HostFault("AddProp takes NAME VALUE FLAGS, and X Y for a fixed place");
        if (w[0].empty()) throw ScriptError("AddProp: a property needs a name");
        if (s.props.find(w[0])) throw ScriptError("AddProp: symbol '" + s.name + "' already has property '" + w[0] + "'");
        unsigned flags = static_cast<unsigned>(wholeWord(w[2], "AddProp", "the flags", 0, 0xFFFFFFFFLL));
        Prop p{w[0], w[1], flags};
        if (w.size() == 5) {
            p.placed = true;
            p.at = Point{coord(w[3], "AddProp", "x"), coord(w[4], "AddProp", "y")};
        }
        s.props.items.push_back(std::move(p));
    }});
    // EndSym: stores the symbol drawn: in the library as a local symbol, or
    // (CreateSym /file) into its library file and the library.  The drawing
    // ends even when the file cannot be written.
    r.add(CommandDef{"EndSym", 0, 0, {}, [&wb, &lib](Interpreter&, const CommandArgs&) {
        Symbol s = pending(lib, "EndSym");
        std::string file = lib.pendingFile;
        lib.drawing = false;
        lib.pending = Symbol();
        lib.pendingFile.clear();
        if (!file.empty()) storeInFile(wb, file, s);
        lib.putDrawn(std::move(s));
    }});

    // GetSymbolFiles(): the installed symbol library files, full paths, in
    // the order installed; empty when none.
    r.add(FunctionDef{"GetSymbolFiles", 0, 0, [&wb, &lib](Interpreter&, const Args&) {
        std::vector<std::string> out;
        for (const auto& k : lib.files) out.push_back(wb.files.full(k));
        return out.empty() ? Value() : Value::texts(out);
    }});
    // AddSymbolFiles PATH...: installs symbol library files (each once; a
    // file need not exist yet).  The library takes their symbols when it is
    // rebuilt.
    r.add(CommandDef{"AddSymbolFiles", 1, -1, {}, [&wb, &lib](Interpreter&, const CommandArgs& c) {
        std::vector<std::string> keys;
        for (const auto& w : c.words) keys.push_back(libraryKey(wb, w, "AddSymbolFiles"));
        for (const auto& k : keys) {
            bool known = false;
            for (const auto& f : lib.files) known = known || f == k;
            if (!known) lib.files.push_back(k);
        }
    }});
}

}  // namespace vh
