// Entry point of the Windows DLL, linked without a C runtime: the loader
// calls this function directly. The library keeps no state: on process
// attach it only turns off thread attach and detach notifications, and it
// frees nothing on unloading.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
