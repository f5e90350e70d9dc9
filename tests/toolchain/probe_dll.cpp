// A DLL built as ours are: an export with the platform's calling convention.
#include <windows.h>

extern "C" __declspec(dllexport) LONG CALLBACK ProbeSum(LONG first, LONG second) noexcept { return first + second; }
