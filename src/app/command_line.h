// The installer's command line, read once at the start: the switches that
// let deployment tools and package managers run it without a person in front
// of it, in the form they already know from other installers.
//
//   setup.exe [/S] [/LOG=FILE] [/D=PATH]
//   uninstall.exe /uninstall [/S] [/LOG=FILE]
//
// /S        unattended: no window and no message box; the licence counts as
//           accepted by whoever runs the command
// /LOG=FILE a plain UTF-8 log of the run, one line per event; a path with
//           blanks is put in quotation marks ("/LOG=C:\My Logs\setup.log" or
//           /LOG="C:\My Logs\setup.log")
// /D=PATH   the destination folder of an unattended installation instead of
//           the package's own; it comes last and takes the rest of the line,
//           blanks and all, without quotation marks
// /?        the usage
//
// The switches are written as shown, in capitals: /s or /d= are unknown, as
// other installers with these switches have them. "/uninstall" is the
// uninstaller's word, in any case, as the list of installed programs starts
// it. With no argument at all the installer opens its window as ever.
#pragma once

#include <string>

#include "app/uninstaller.h"

struct TCommandLine {
    bool Silent = false;       // /S
    std::string Destination;   // /D=, empty when not given
    std::string LogFile;       // /LOG=, empty when not given
    bool Help = false;         // /? : show the usage and end
    std::string Error;         // what is wrong with the line; empty when nothing
    TUninstallCommand Uninstall;  // Given for "/uninstall ..."
};

// What follows the program's name, as the system hands it over.
TCommandLine ParseCommandLine(const std::string& arguments);

// The usage text shown for /? and for a line that can't be read.
std::string UsageText();
