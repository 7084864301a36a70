// ImportSymbol: the symbol editor takes the embedded symbol of a component file.
#include "../../lang/errors.h"
#include "../common/fields.h"
#include "schematic_family.h"

namespace vh {

void registerSymbolImport(Registry& r, Workbench& wb, Desktop& d, SymbolSheet& sheet) {
    // ImportSymbol [/loc] [/comp] [X Y] FILE: imports the embedded symbol of the
    // component FILE into the symbol editor's sheet, its origin at X, Y (0, 0
    // without /loc).  A symbol editor window must be open.
    r.add(CommandDef{"ImportSymbol", 1, 3, {{"loc"}, {"comp"}}, [&wb, &d, &sheet](Interpreter&, const CommandArgs& c) {
        bool editor = false;
        for (const auto& w : d.windows) editor = editor || iequals(w.type, "Symbol");
        if (!editor) throw ScriptError("ImportSymbol: no symbol editor is open");
        if (!c.has("comp")) throw HostFault("ImportSymbol: only /comp (a component file) is modelled");
        std::size_t w = 0;
        Point origin;
        if (c.has("loc")) {
            if (c.words.size() != 3) throw HostFault("ImportSymbol /loc takes X and Y before the file");
            double x = 0, y = 0;
            if (!parseNumber(c.words[0], x) || !parseNumber(c.words[1], y))
                throw ScriptError("ImportSymbol: the point must be two numbers");
            origin = Point{static_cast<long>(x), static_cast<long>(y)};
            w = 2;
        } else if (c.words.size() != 1) {
            throw HostFault("ImportSymbol takes the file after its switches");
        }
        Symbol s = componentSymbol(wb, c.words[w], "ImportSymbol");
        sheet.has = true;
        sheet.symbol = s;
        sheet.origin = origin;
        sheet.from = c.words[w];
    }});
}

}  // namespace vh
