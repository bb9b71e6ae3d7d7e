// A scratch file for the fuzz targets whose code under test opens archives by
// name. Each process has its own, in the temporary folder, and removes it when
// it exits normally, so that fuzzing runs leave nothing behind. A crash
// leaves the file as it was when the crash happened, beside the input that
// libFuzzer keeps.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"

// The file's name in the design's own form; name tells apart the files of one
// process (its extension matters to some readers). Called once per name.
inline std::string ScratchFile(const std::string& name) {
    // Made before the exit handler is registered, so destroyed after it ran.
    static std::vector<std::string> made;
    if (made.empty())
        std::atexit([] {
            for (const std::string& path : made) std::remove(path.c_str());
        });
    made.push_back((std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name)).string());
    return FromHostPath(made.back());
}
