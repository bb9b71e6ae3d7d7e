// The form of command-line paths.
#include "command_line.h"

#include "platform/files.h"

std::string ArgumentPath(const std::string& arg) {
    std::string path = FromHostPath(arg);
    const bool full = path.find(':') != std::string::npos || (!path.empty() && path[0] == '\\');
    if (!full) path = GetCurrentDir() + "\\" + path;
    return path;
}
