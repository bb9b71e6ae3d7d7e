// The product's uninstaller. The installation run copies the installer's own
// program, without its archive, into the destination folder as
// uninstall.exe and enters the product into the user's list of installed
// programs, whose "Uninstall" starts "uninstall.exe /uninstall".
//
// That start asks once whether to remove the product, then hands over to a
// copy of itself in the temporary folder, started with the product's folder
// ("/uninstall <folder>"), and ends: a running program can't remove its own
// file. The copy removes what uninstall.log lists (files, then puts back the
// files an unfinished installation kept aside, then the folders left empty,
// then the shortcuts), the log and uninstall.exe, the product's entry, and
// reports. Nothing outside the product's folder and the four
// shortcut folders is touched, whatever the log says.
#pragma once

#include <cstdint>
#include <string>

#include "app/exit_codes.h"
#include "app/install_log.h"
#include "platform/string_list.h"
#include "platform/toolkit/toolkit.h"

inline constexpr const char* kUninstallerName = "uninstall.exe";
inline constexpr const char* kUninstallSwitch = "/uninstall";

// Before the payload: writes the installer's program without its archive as
// uninstall.exe into destination, so that even a run that is killed can be
// removed. Its size in bytes, or -1 when it can't be written.
int64_t PlaceUninstaller(TApplication& application, const std::string& destination);

// After the run installed the product into destination with an uninstaller
// of uninstallerBytes: enters the product into the list and notes the entry
// in the log. False when it failed or there is no uninstaller; the product
// stays installed either way.
bool RegisterProduct(TApplication& application, const std::string& destination, const TStringList* control,
                     TInstallLog& log, int64_t uninstallerBytes);

// The program's command line read for the uninstaller: not Given for any
// other command line; Folder empty for "/uninstall" alone.
struct TUninstallCommand {
    bool Given = false;
    std::string Folder;
};
TUninstallCommand ReadUninstallCommand(const std::string& commandLine);

// Runs the uninstaller through the application's dialogs; its exit code
// (exit_codes.h): nothing to remove or not confirmed, refused; something
// left that should have gone, failed. Unattended ("/uninstall /S"), the
// first start removes the product before it hands over, and its copy is
// started unattended too.
int RunUninstaller(TApplication& application, const TUninstallCommand& command, bool unattended = false);
