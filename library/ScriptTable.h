// The table itself, defined in the source that scriptpack generates.
// Internal to the library: the host reaches it only through script_Get.
#pragma once

#include "ScriptDll.h"

namespace scriptdll {

extern const ScriptEntry kScriptTable[];
extern const int32_t kScriptCount;

}  // namespace scriptdll
