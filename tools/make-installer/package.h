// The package folder as the packer reads it:
//   control.dat     the package settings (required)
//   eula.txt        the licence agreement (required)
//   formback.jpg    the window background (optional; the stub has a built-in one)
//   media/          the extras, packed as the inner media archive qrvi.zip
//   payload/        the files to install, with their folders
// Reading it lists every member with its stored name, time and attributes
// and refuses what the installer could not use; what it would only ignore
// becomes a warning.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dos_time.h"
#include "zip_writer.h"

struct TPackage {
    std::vector<TPackEntry> Control;  // control.dat, eula.txt and formback.jpg when present
    std::vector<TPackEntry> Media;    // names below media/
    std::vector<TPackEntry> Payload;  // names below payload/
    std::string ControlText;          // the bytes of control.dat
    std::vector<std::string> Warnings;
};

// fixedTime: every member gets this time stamp instead of its file's.
TPackage ReadPackage(const std::string& folder, const std::optional<TDosTime>& fixedTime);

// The members the installer reads at the archive's top level.
inline constexpr const char* kControlMembers[] = {"control.dat", "eula.txt", "formback.jpg", "qrvi.zip"};
