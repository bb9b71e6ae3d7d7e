// What stubzip's commands share: their exit statuses and the form a path from
// the command line takes for the archive code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/hex_digits.h"

// Exit statuses, after unzip's where they mean the same.
inline constexpr int kExitOk = 0;
inline constexpr int kExitMemberFailed = 1;     // some member did not come out whole
inline constexpr int kExitArchiveFailed = 2;    // the archive could not be read, or a wrong command line
inline constexpr int kExitNothingSelected = 11;  // as unzip's "caution: filename not matched"

// A command-line path in the form the archive code takes: Windows paths pass
// unchanged, a relative one is made full against the current folder.
std::string ArgumentPath(const std::string& arg);

// Why an archive could not be read, as stubzip says it, for the exception in
// flight (call it in a handler): the archive code's text, except where that
// names a feature instead of what was found.
std::string ArchiveFailureText();

// Output is put together as text and written as it is: the C library's
// formatted printing would weigh more in the Windows build than the rest of
// the tool's text handling together.
inline void Put(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }
