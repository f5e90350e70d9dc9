// The floor of a DLL's load: an entry that returns at once, linked with no runtime, as the shield is.
#include <windows.h>

extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE, DWORD, LPVOID) { return TRUE; }
