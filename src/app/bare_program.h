// The installer's program without what a packer attached to it: the bytes of
// its executable image up to the end of its last section. Copied into the
// destination folder, it is the product's uninstaller.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/exceptions.h"
#include "platform/stream.h"

class EBadProgramImage : public Exception {
public:
    EBadProgramImage() : Exception("The installer's program can't be copied: it is no Windows executable") {}
};

// Reads the executable from its start. A code signature made for the whole
// installer lies past the image and is left out, and the header's entry for
// it is cleared, since it would point past the copy's end. Raises
// EBadProgramImage when the headers are not those of a Windows executable,
// or a stream error when the file is shorter than its headers say.
std::vector<uint8_t> BareProgramImage(TStream& exe);
