// The two long-list dialogs asked at the terminal: the menu editor
// (MenuModifier) and the add/remove chooser (AddRemoveDialog), both shown as
// numbered rows.
#include <iostream>
#include <sstream>

#include "../lang/value.h"
#include "terminal_dialogs.h"

namespace vh {

namespace {

// Turns a dialog argument into lines of text: a lone string gives one line, an array gives one
// line per element with non-string elements written as their JSON text, and anything else gives an
// empty list.
std::vector<std::string> textList(const json& a) {
    std::vector<std::string> out;
    if (a.is_string()) out.push_back(a.get<std::string>());
    if (a.is_array())
        for (const auto& e : a) out.push_back(e.is_string() ? e.get<std::string>() : e.dump());
    return out;
}

// Splits at each tab and keeps the empty fields between two adjacent tabs, so "moveUp\t\tPATH"
// gives the fields "moveUp", "" and "PATH"; a trailing tab adds no empty last field.
std::vector<std::string> splitTabs(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string f;
    while (std::getline(in, f, '\t')) out.push_back(f);
    return out;
}

// A row number typed by the user, 1 to n; 0 when it is not one.
std::size_t rowNumber(const std::string& s, std::size_t n) {
    // Only one to nine digits pass, so stoul cannot throw or overflow; "007" counts as 7, while
    // "", "-1" or "1a" give 0.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return 0;
    std::size_t v = std::stoul(s);
    return v >= 1 && v <= n ? v : 0;
}

// Splits at runs of whitespace and drops empty pieces, so a line of several blanks between words
// still gives only the words.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

}  // namespace

// Reads the snapshot in args[0] and any change records already made in args[1], and lets the user
// add or drop records. It returns an empty array on cancel or when nothing was touched, [""] when
// every change was dropped, and otherwise the list of records.
json TerminalDialogs::menuEditor(const json& args) {
    // Snapshot entries are "KEY<tab>ID<tab>PATH"; change records "OPERATION<tab>...".
    struct Item {
        std::string key, path;
    };
    std::vector<Item> items;
    for (const auto& e : textList(args[0])) {
        auto f = splitTabs(e);
        // Entries with fewer than three fields are skipped, so item numbers count only the
        // well-formed entries.
        if (f.size() >= 3) items.push_back({f[0], f[2]});
    }
    std::vector<std::string> changes;
    // Empty change records are left out so they do not show as blank rows.
    for (const auto& c : args.size() > 1 ? textList(args[1]) : std::vector<std::string>{})
        if (!c.empty()) changes.push_back(c);
    // This separates "nothing touched" (an empty array) from "every change dropped" ([""]) when
    // the editor closes.
    bool changed = false;
    auto showChanges = [&] {
        std::cout << "  Changes (" << changes.size() << "):\n";
        for (std::size_t i = 0; i < changes.size(); ++i) {
            auto f = splitTabs(changes[i]);
            std::string row;
            for (const auto& x : f)
                if (!x.empty()) row += (row.empty() ? "" : "  ") + x;
            std::cout << "    c" << i + 1 << ") " << row << "\n";
        }
    };
    std::cout << "\nMenu editor: " << items.size() << " menu items.\n";
    showChanges();
    std::cout << "  items [TEXT]   the items, numbered (those whose path holds TEXT)\n"
                 "  up N, down N, remove N, key N KEY   change item N\n"
                 "  drop cN   forget a change;  Enter   done;  Ctrl-D   cancel\n";
    for (;;) {
        std::string line;
        // End of input cancels the editor and discards every change made in this session by
        // returning an empty array.
        if (!ask("  menu editor> ", line)) return json::array();
        if (line.empty() || iequals(line, "done") || iequals(line, "ok")) break;
        auto w = words(line);
        std::string verb = lower(w[0]);
        if (verb == "items") {
            // The filter is the rest of the line after the first blank or tab, lower-cased, so
            // "items File Open" lists the items whose paths hold "file open" in any case.
            std::string filter = w.size() > 1 ? lower(line.substr(line.find_first_of(" \t") + 1)) : "";
            for (std::size_t i = 0; i < items.size(); ++i)
                if (filter.empty() || lower(items[i].path).find(filter) != std::string::npos)
                    std::cout << "    " << i + 1 << ") " << items[i].path << (items[i].key.empty() ? "" : "   [" + items[i].key + "]") << "\n";
            continue;
        }
        // "drop c2" removes the second change; a bad number falls through to the item verbs below
        // and ends as "Not understood".
        if (verb == "drop" && w.size() == 2 && (w[1][0] == 'c' || w[1][0] == 'C')) {
            if (std::size_t c = rowNumber(w[1].substr(1), changes.size())) {
                changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(c - 1));
                changed = true;
                showChanges();
                continue;
            }
        }
        // n is 0 when the second word is missing or is not an item number, so every verb below
        // fails and the line is reported as not understood.
        std::size_t n = w.size() >= 2 ? rowNumber(w[1], items.size()) : 0;
        std::string record;
        // Records are OPERATION<tab>KEY<tab>PATH: up and down leave the key field empty, remove
        // writes "x" there, and "key 3 F5" gives "updateAccelerator\tF5\t" followed by item 3's
        // path.
        if (n && w.size() == 2 && verb == "up") record = "moveUp\t\t" + items[n - 1].path;
        else if (n && w.size() == 2 && verb == "down") record = "moveDown\t\t" + items[n - 1].path;
        else if (n && w.size() == 2 && verb == "remove") record = "remove\tx\t" + items[n - 1].path;
        else if (n && w.size() == 3 && verb == "key") record = "updateAccelerator\t" + w[2] + "\t" + items[n - 1].path;
        if (record.empty()) {
            std::cout << "  Not understood: give items, up N, down N, remove N, key N KEY, drop cN, or Enter when done"
                      << " (N from 1 to " << items.size() << ")\n";
            continue;
        }
        changes.push_back(record);
        changed = true;
        showChanges();
    }
    if (!changed) return json::array();
    if (changes.empty()) return json::array({""});
    return json(changes);
}

// Numbers the selected entries and then the available ones in one list, and returns the entries
// whose numbers the user types, in the order typed. It returns an empty array on cancel and [""]
// for none.
json TerminalDialogs::addRemove(const json& args) {
    std::vector<std::string> selected = textList(args[0]), available = textList(args[1]);
    std::vector<std::string> texts = args.size() > 2 ? textList(args[2]) : std::vector<std::string>{};
    // Labels come from args[2]: element 0 is the title, 1 the heading of the selected rows and 2
    // the heading of the available rows. A missing or empty label falls back to the default passed
    // in.
    auto text = [&](std::size_t i, const char* d) { return i < texts.size() && !texts[i].empty() ? texts[i] : std::string(d); };
    std::vector<std::string> all = selected;
    all.insert(all.end(), available.begin(), available.end());
    std::cout << "\n" << text(0, "Add or remove") << "\n  " << text(1, "Selected") << ":\n";
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The Available heading comes just before the first available row: with 2 selected and 3
        // available, rows 1 and 2 are selected and rows 3 to 5 are available. With no available
        // entries the heading never shows.
        if (i == selected.size()) std::cout << "  " << text(2, "Available") << ":\n";
        std::cout << "    " << i + 1 << ") " << all[i] << "\n";
    }
    for (;;) {
        std::string line;
        if (!ask("  numbers to keep, in order (Enter keeps the selection, 0 for none, Ctrl-D cancels): ", line))
            return json::array();
        // Enter keeps the current selection; an empty selection is sent as [""], the same as the
        // answer "0".
        if (line.empty()) return selected.empty() ? json::array({""}) : json(selected);
        if (line == "0") return json::array({""});
        std::vector<std::string> chosen;
        bool ok = true;
        // Commas count as blanks, so "3,1 4" and "3 1 4" both choose rows 3, 1 and 4 in that
        // order.
        for (auto& ch : line)
            if (ch == ',') ch = ' ';
        for (const auto& w : words(line)) {
            std::size_t n = rowNumber(w, all.size());
            // One bad number rejects the whole answer and asks again; duplicates are kept, so "2
            // 2" returns the same entry twice.
            if (!n) ok = false;
            else chosen.push_back(all[n - 1]);
        }
        if (ok && !chosen.empty()) return json(chosen);
        std::cout << "  Answer numbers from 1 to " << all.size() << ", separated by blanks\n";
    }
}

}  // namespace vh
