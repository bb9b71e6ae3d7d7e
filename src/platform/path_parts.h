// How a path splits into its folder part and its name part: one rule for
// every part of the program, the installer's paths, the archive's stored
// names and the packer's. The name part begins after the last backslash or
// colon ("C:readme.txt" is readme.txt on drive C:). Only text: nothing here
// asks the file system.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kPathSeparators = "\\:";

// Where the name part begins: just after the last separator, 0 when there
// is none. The packer's names separate their folders with "/".
inline size_t NameStart(std::string_view path, std::string_view separators = kPathSeparators) {
    const size_t cut = path.find_last_of(separators);
    return cut == std::string_view::npos ? 0 : cut + 1;
}

// The name part: "app.exe" of "bin\app.exe"; all of a path without a folder.
inline std::string NameOf(std::string_view path, std::string_view separators = kPathSeparators) {
    return std::string(path.substr(NameStart(path, separators)));
}

// The folder part with the separator that ends it ("bin\", "C:", or empty),
// ready for a name to be appended.
inline std::string FolderPart(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

// The folder part without its trailing backslash, except where that
// backslash is a drive's root ("C:\"); empty when the path names no folder,
// and for a drive alone ("C:"), so that a walk up from a path ends.
inline std::string FolderOf(std::string_view path) {
    std::string folder = FolderPart(path);
    const size_t n = folder.size();
    if (n == path.size() && n > 0 && folder[n - 1] == ':') return {};
    if (n > 0 && folder[n - 1] == '\\' && !(n > 1 && folder[n - 2] == ':')) folder.pop_back();
    return folder;
}
