// The control file: which line of control.dat says what, how each line is
// read, and the values the installer derives from them. The list holds the
// lines as stored; every reading here trims or keeps them as its line needs.
// A line the list does not reach reads as empty, so a short file only
// switches features off.
#pragma once

#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/string_list.h"

// Line indices, counted from 0. What users read (the README, the packer's
// messages) counts from 1 as a text editor does: index 5 is "control.dat
// line 6". Line 0 is not read by the installation run; the product's entry
// in the list of installed programs takes its name from there.
inline constexpr int kProductNameLine = 0;     // the product's name
inline constexpr int kDriveLine = 1;           // drive to preselect
inline constexpr int kFolderLine = 2;          // destination folder below the drive root
inline constexpr int kIconLine = 3;            // icon file of the shortcut
inline constexpr int kTargetLine = 4;          // target of the shortcut
inline constexpr int kProgramLine = 5;         // program to start after installing
inline constexpr int kPlacesLine = 6;          // shortcut places: SM, SU, SP, DT
inline constexpr int kShortcutNameLine = 7;    // shortcut name and description
inline constexpr int kMessageLine = 8;         // message shown in Msg
inline constexpr int kShortcutSwitchLine = 9;  // "1": make shortcuts

// The word that switches an optional feature off; compared exactly.
inline constexpr const char* kNoneSentinel = "none";

// Without characters of code 32 or below at either end.
std::string TrimControl(const std::string& text);

// The line as stored; empty when there is no list or it is shorter.
std::string ControlLine(const TStringList* list, int index);
// The line as the program's own text, UTF-8 like every path and name here:
// the list was decoded once where it was read (UTF-8, or the ANSI code page
// of older files). Every line that becomes part of a path, a shortcut or the
// product's entry is read through this.
std::string ControlText(const TStringList* list, int index);

// The drive letter to preselect, lower case, or 0 when line 1 is empty.
char PreselectedDrive(const TStringList* list);
// The drive letter, ":\" and line 2 trimmed.
std::string DestinationFolder(char drive, const TStringList* list);
// The text for Msg: line 8 trimmed when the list has 9 lines or more;
// empty for "none".
std::string MessageText(const TStringList* list);

// Where a shortcut goes.
enum class TShortcutFolder { StartMenu, Startup, Programs, Desktop };

// True when the list has 10 lines or more, line 9 trimmed is exactly "1",
// and lines 7, 3 and 4 trimmed are each neither empty nor "none".
bool ShortcutsWanted(const TStringList* list);
// The places line 6 names, in the order SM, SU, SP, DT; a code counts
// wherever it occurs in the upper-cased line.
std::vector<TShortcutFolder> ShortcutPlaces(const TStringList* list);
// The shortcut's fields, from the destination folder and the lines as stored.
std::string ShortcutTarget(const std::string& destination, const TStringList* list);
std::string ShortcutWorkingDir(const std::string& destination, const TStringList* list);
std::string ShortcutIconLocation(const std::string& destination, const TStringList* list);
// The program to start: destination folder and line 5 trimmed; empty when
// line 5 is empty or "none".
std::string ProgramToStart(const std::string& destination, const TStringList* list);
