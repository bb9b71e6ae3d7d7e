// Where the program's system libraries come from. Only kernel32, user32,
// gdi32 and advapi32 are imported the ordinary way; the shell, COM and the
// common controls and dialogs are delay-loaded at their first call, and the
// multimedia library and GDI+ are loaded by name when first needed. Every
// one of them, and every DLL they pull in, is taken from the system folder
// alone: a file of the same name beside the installer (a downloads folder
// holds whatever else was downloaded), in the working folder or in the
// temporary folder is never loaded.
#pragma once

#include <windows.h>

// Limits every later search for a DLL to the system folder and sends the
// delay-loaded libraries there. Runs before the program's static
// constructors, and again, harmlessly, first thing in the program entry.
void RestrictDllSearch();

// A function of a system library, or null when the library or the function
// is missing. The library stays loaded until the process ends.
FARPROC SystemFunction(const char* library, const char* function);

template <typename F>
F SystemFunctionAs(const char* library, const char* function) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemFunction(library, function)));
}
