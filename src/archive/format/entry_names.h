// Judging an entry's stored path before it becomes a file below the
// destination folder. Stored names come from whoever made the archive; a name
// may only ever name a file inside the destination, never its parent, another
// drive, a device or an alternate data stream. Paths here are in Windows form
// (backslashes), as the batch extractor holds them.
#pragma once

#include <string>

enum class TNameFault {
    None,
    ParentStep,          // a part of only dots (and spaces) that climbs out: "..", "... "
    DeviceName,          // CON, PRN, AUX, NUL, COM1..9, LPT1..9, with or without extension
    Stream,              // a colon inside the path: "file.txt:stream"
    TrailingDotOrSpace,  // the file system would drop it and write another name
};

// The path without its drive prefixes ("C:") and leading backslashes, as
// often as they come: what is left is relative.
std::string StripDrivesAndRoots(std::string path);

// The first fault of any part of a relative path; an empty part or "." is
// harmless.
TNameFault JudgeRelativePath(const std::string& relative);

// A short text for a fault, for messages.
const char* NameFaultText(TNameFault fault);
