// The system libraries the toolkit needs beyond the ones every process has.
// The multimedia library and GDI+ are not among the system's known DLLs,
// so a static import would let a file of that name beside the executable be
// loaded in their place; they are loaded here, from the system folder only,
// when first needed. RestrictDllSearch removes the executable's folder and
// the working folder from every later search.
#pragma once

#include <windows.h>

// Called first thing in the program entry.
void RestrictDllSearch();

// A function of a system library, or null when the library or the function
// is missing. The library stays loaded until the process ends.
FARPROC SystemFunction(const char* library, const char* function);

template <typename F>
F SystemFunctionAs(const char* library, const char* function) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemFunction(library, function)));
}
