// The Windows headers as the toolkit's own sources include them: the
// system's A/W macros whose names the toolkit's classes also use
// (TApplication::MessageBox, TApplication::AddForm) are taken back, so
// those classes read the same here as everywhere else.
#pragma once

#include <windows.h>

#undef MessageBox
#undef AddForm
