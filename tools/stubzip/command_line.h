// What stubzip's commands share: their exit statuses and the form a path from
// the command line takes for the archive code.
#pragma once

#include <string>

// Exit statuses, after unzip's where they mean the same.
inline constexpr int kExitOk = 0;
inline constexpr int kExitMemberFailed = 1;     // some member did not come out whole
inline constexpr int kExitArchiveFailed = 2;    // the archive could not be read, or a wrong command line
inline constexpr int kExitNothingSelected = 11;  // as unzip's "caution: filename not matched"

// A command-line path in the form the archive code takes: Windows paths pass
// unchanged, a relative one is made full against the current folder.
std::string ArgumentPath(const std::string& arg);
