// The check after writing: the installer is read back with the installer's
// own archive code, through both of its faces (the catalogue that start-up
// uses and the batch extractor that installs), and every member must be
// there as written and decode with a matching CRC-32. The inner media
// archive gets the same check. A failure raises EPackError, so a broken
// installer is never handed out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip_writer.h"

struct TReadBackTarget {
    std::string HostPath;                  // the archive file
    std::vector<TWrittenMember> Members;   // what was written into it
    std::vector<std::string> ControlMembers;  // the members start-up extracts by name
};

void ReadBack(const TReadBackTarget& target, const std::string& password);
