// The Windows headers as the toolkit's own sources include them: the
// system's A/W macros whose names the toolkit's classes also use
// (TApplication::MessageBox, TApplication::AddForm) are taken back, so
// those classes read the same here as everywhere else.
#pragma once

#include <windows.h>

#undef MessageBox
#undef AddForm

// A system resource by number (IDC_ARROW, IDC_HAND) for the wide calls,
// which the toolkit alone uses.
inline LPCWSTR SystemResource(LPCSTR id) { return reinterpret_cast<LPCWSTR>(id); }
