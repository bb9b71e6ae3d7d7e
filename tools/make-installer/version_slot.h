// The stub's product-version slot: "THE_VER:", the version, NUL padding to
// 40 bytes. The installer enters the version into the list of installed
// programs; a stub whose slot stays empty enters none.
#pragma once

#include <cstddef>
#include <string>

#include "stub_image.h"

inline constexpr size_t kVersionSlotSize = 40;
inline constexpr size_t kVersionMax = kVersionSlotSize - 8;

// Puts the version into the stub's one slot; raises EPackError when the stub
// has none (a stub older than the slot), more than one, or the version is
// empty, too long or not printable ASCII.
void PatchProductVersion(TStub& stub, const std::string& version);
