/* ScriptDll: the built-in script library of the Veldrane workbench.
 *
 * The library holds one constant table of {name, text} pairs and hands it out
 * through two exported functions. Both use the C calling convention (the
 * caller removes the arguments) and are exported by these undecorated names;
 * in the Windows DLL script_Get is ordinal 1 and script_Info ordinal 2.
 * Neither tests its arguments, and both may be called any number of times,
 * in any order, from any thread, with the same results.
 */
#ifndef SCRIPTDLL_H
#define SCRIPTDLL_H

#include <stdint.h>

#if defined(_WIN32)
#define SCRIPTDLL_API
#define SCRIPTDLL_CALL __cdecl
#else
#define SCRIPTDLL_API __attribute__((visibility("default")))
#define SCRIPTDLL_CALL
#endif

/* One record of the table. Both strings are NUL-terminated 8-bit ASCII and
 * constant data of the library: valid while it stays loaded, never to be
 * freed or changed. On the 32-bit DLL each pointer is 32 bits wide. */
typedef struct ScriptEntry {
    const char* name;
    const char* text;
} ScriptEntry;

/* The value that script_Info stores. */
#define SCRIPTDLL_INFO 8192

#ifdef __cplusplus
extern "C" {
#endif

/* Stores the address of the first entry in *table and the number of entries
 * in *count; returns table. */
SCRIPTDLL_API const ScriptEntry** SCRIPTDLL_CALL script_Get(const ScriptEntry** table, int32_t* count);

/* Stores SCRIPTDLL_INFO (8192) in *info; returns info. */
SCRIPTDLL_API int32_t* SCRIPTDLL_CALL script_Info(int32_t* info);

#ifdef __cplusplus
}
#endif

#endif /* SCRIPTDLL_H */
