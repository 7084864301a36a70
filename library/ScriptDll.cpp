// The two exports. They copy nothing and allocate nothing: the host gets
// pointers into the library's constant data.
#include "ScriptDll.h"

#include "ScriptTable.h"

static_assert(sizeof(ScriptEntry) == 2 * sizeof(const char*), "ScriptEntry is two pointers, no padding");

extern "C" {

const ScriptEntry** SCRIPTDLL_CALL script_Get(const ScriptEntry** table, int32_t* count) {
    *table = scriptdll::kScriptTable;
    *count = scriptdll::kScriptCount;
    return table;
}

int32_t* SCRIPTDLL_CALL script_Info(int32_t* info) {
    *info = SCRIPTDLL_INFO;
    return info;
}

}  // extern "C"
