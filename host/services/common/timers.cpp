// Timers: recorded, and fired only when a scenario says so.
#include <algorithm>

#include "workbench.h"

namespace vh {

namespace {

// Matches the id truncated toward zero, so 2.9 finds timer 2; throws when no timer has it. The
// reference points into wb.timers and is invalidated by any push_back or erase.
Timer& findTimer(Workbench& wb, double id) {
    for (auto& t : wb.timers)
        if (t.id == static_cast<int>(id)) return t;
    throw ScriptError("no timer " + formatNumber(id));
}

}  // namespace

void registerTimers(Registry& r, Workbench& wb) {
    // CreateTimer(command, period ms [, 'start' | 'stop']) -> id.  A period of
    // 0 creates the timer without starting it.
    r.add(FunctionDef{"CreateTimer", 2, 3, [&wb](Interpreter&, const std::vector<Value>& a) {
        Timer t;
        // Ids come from a counter that only grows here, so a killed timer's id is not handed out
        // again.
        t.id = wb.nextTimerId++;
        t.command = argText(a, 0, "CreateTimer");
        double period = argNumber(a, 1, "CreateTimer");
        if (period < 0) throw ScriptError("CreateTimer: negative period");
        t.period = static_cast<long long>(period);
        t.running = t.period > 0;
        // A third argument of 'start' (any case) starts the timer only when it has a period. Any
        // other text leaves it stopped.
        if (a.size() > 2) t.running = iequals(argText(a, 2, "CreateTimer"), "start") && t.period > 0;
        wb.timers.push_back(t);
        return Value::number(t.id);
    }});
    // EditTimer(id, 'kill' | 'interval' ms | 'start' | 'stop' | 'command' line).
    r.add(FunctionDef{"EditTimer", 2, 3, [&wb](Interpreter&, const std::vector<Value>& a) {
        double id = argNumber(a, 0, "EditTimer");
        std::string what = lower(argText(a, 1, "EditTimer"));
        Timer& t = findTimer(wb, id);
        if (what == "kill") {
            int k = t.id;
            // Erasing invalidates t, which is not used after this.
            wb.timers.erase(std::remove_if(wb.timers.begin(), wb.timers.end(), [k](const Timer& x) { return x.id == k; }),
                            wb.timers.end());
        } else if (what == "interval") {
            double p = argNumber(a, 2, "EditTimer");
            if (p < 0) throw ScriptError("EditTimer: negative period");
            t.period = static_cast<long long>(p);
            // Setting an interval starts a stopped timer when the new period is above 0.
            t.running = t.period > 0;
        } else if (what == "start") {
            if (t.period <= 0) throw ScriptError("EditTimer: timer " + formatNumber(id) + " has no period");
            t.running = true;
        } else if (what == "stop") {
            t.running = false;
        } else if (what == "command") {
            t.command = argText(a, 2, "EditTimer");
        } else {
            // Reached only after findTimer, so a missing timer is reported before an unknown
            // action.
            throw HostFault("EditTimer: unknown action '" + what + "'");
        }
        return Value::number(1);
    }});
}

}  // namespace vh
