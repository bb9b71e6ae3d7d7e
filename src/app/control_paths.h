// The control lines that name paths, held to where the user agreed they go:
// the shortcut's name (line 7) becomes a file in the shortcut folders, and
// the shortcut's icon and target (lines 3 and 4) and the program to start
// (line 5) are appended to the destination folder. A package could otherwise
// write a shortcut anywhere or start a program outside what it installs.
// Both the installer (before the run writes anything) and the packer ask
// this one check.
#pragma once

#include <string>

#include "platform/string_list.h"

// The longest shortcut name, in characters: with ".lnk" it fits any user's
// shortcut folder within the 260 characters of a Windows path.
inline constexpr size_t kMaxShortcutName = 100;

// Empty when the lines that will be used are confined; else what is wrong,
// naming the line as a text editor counts them (from 1), as
// "control.dat line 8 (the shortcut's name) ...". Lines that the control
// file switches off are not looked at.
std::string ControlPathDefect(const TStringList* list);

// A single file name Windows can create: not empty, at most
// kMaxShortcutName characters, no folder separator, drive or character
// Windows forbids, not "." or "..", and not a device name (CON, NUL, COM1
// and the like, with any extension). ".lnk" follows it, so a dot or blank at
// its end stays.
bool IsPlainFileName(const std::string& name);
// True when folder + relative, with "." and ".." resolved, names something
// strictly inside folder. "/" separates as "\" does; a part of dots and
// blanks alone (other than "." and "..") and a colon (a drive or a stream)
// are refused.
bool StaysInside(const std::string& folder, const std::string& relative);
