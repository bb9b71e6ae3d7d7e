// The machine's drives as the drive box lists them: one entry per drive
// letter, in letter order, beginning with the letter in lower case.
#pragma once

#include <string>
#include <vector>

struct TDriveEntry {
    char Letter;       // lower case
    std::string Text;  // "c: [LABEL]", or "a:" when there is no label to show
};

std::vector<TDriveEntry> ListDrives();
