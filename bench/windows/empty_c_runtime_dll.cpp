// An empty DLL as MinGW links one by default: the C runtime's entry, which calls this.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
