// Checks control.dat as the installer will read it, against the payload:
// the files its lines name (the shortcut's icon and target, the program to
// start) must be among the files the payload installs, and lines the
// installer would pass over are pointed out.
#pragma once

#include <string>
#include <vector>

#include "zip_writer.h"

// Raises EPackError for a line that makes the installation fail; returns a
// warning for each line the installer will ignore.
std::vector<std::string> CheckControlFile(const std::string& text, const std::vector<TPackEntry>& payload);
