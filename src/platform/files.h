// The file layer: the few file and folder operations the archive code and the
// installer need, spoken in Windows paths (backslashes, drive letters)
// encoded in UTF-8, so that any name an archive holds can be written as it is.
// The Win32 build passes them to the system; the portable build maps them to
// POSIX paths (see SetDriveRoot). Names steer clear of the system headers'
// macros (DeleteFile, OemToAnsi), which would rename them where those are seen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/path_parts.h"

using FileHandle = intptr_t;
inline constexpr FileHandle InvalidFileHandle = -1;

// Open modes: access in the low bits, sharing in 0x10..0x40, or fmCreate.
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyNone = 0x0040;
inline constexpr uint16_t fmCreate = 0xFFFF;

// File attributes as the archive's external attributes carry them.
inline constexpr uint32_t faReadOnly = 0x01;
inline constexpr uint32_t faHidden = 0x02;
inline constexpr uint32_t faSysFile = 0x04;
inline constexpr uint32_t faDirectory = 0x10;
inline constexpr uint32_t faArchive = 0x20;

FileHandle FileOpen(const std::string& path, uint16_t mode);
FileHandle FileCreate(const std::string& path);
int32_t FileRead(FileHandle handle, void* buffer, int32_t count);
int32_t FileWrite(FileHandle handle, const void* buffer, int32_t count);
// origin: 0 from the start, 1 from the current position, 2 from the end.
int64_t FileSeek(FileHandle handle, int64_t offset, int origin);
void FileClose(FileHandle handle);
bool FileFlush(FileHandle handle);

// Last-write time as an MS-DOS date (high 16 bits) and time (low 16 bits),
// in local time; -1 when unknown.
int32_t FileGetDate(FileHandle handle);
bool FileSetDate(FileHandle handle, int32_t dosDateTime);

// Attributes of a path, or -1 when it does not exist.
int32_t FileGetAttr(const std::string& path);
bool FileSetAttr(const std::string& path, uint32_t attributes);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool RemoveFile(const std::string& path);
// Removes an empty folder; false when it is not empty or can't be removed.
bool RemoveFolder(const std::string& path);
// Asks the system to remove the file when it next starts; false when it
// refuses (on Windows only an administrator may ask).
bool RemoveFileAtRestart(const std::string& path);
// Rename, replacing an existing target.
bool RenameFile(const std::string& from, const std::string& to);
// Create a folder and its missing parents; false on failure.
bool ForceDirectories(const std::string& path);
std::string GetCurrentDir();
// The folder with a trailing backslash, ready for a name to be appended;
// empty stays empty.
inline std::string WithBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}
// The user's folder for temporary files, with a trailing backslash.
std::string TemporaryFolder();
// Makes a new folder inside parent named prefix and 16 random hexadecimal
// digits, which no one else can guess and make first; an existing folder is
// never taken. Its path with a trailing backslash, or empty when none could
// be made.
std::string CreateOwnFolder(const std::string& parent, const std::string& prefix);
// True when the path itself is a link of the file system: on Windows a
// reparse point (a junction, a symbolic link, a mount point), elsewhere a
// symbolic link. False when it is not, or does not exist.
bool IsLink(const std::string& path);
// Removes the link itself, never what it points to: true when it is gone.
// False when path is no link, or when the system would reach the link's
// target instead (Wine's file system removes what a Unix link points to,
// whatever the call asks for); the link is then left as it is.
bool RemoveLink(const std::string& path);
// The full path the system resolves path to, through links, junctions and
// other drive letters, "." and ".." ("C:\Data\Product" for a folder
// reached as "S:\Product"); empty when path does not exist.
std::string ResolvedPath(const std::string& path);
// The first of folder itself and each folder on the way from it to path, and
// path itself, that is a link; empty when none is (or path is not below
// folder). Writing or removing through such a link would reach whatever it
// points to.
inline std::string FirstLinkOnTheWay(const std::string& folder, const std::string& path) {
    std::string base = folder;
    while (base.size() > 3 && base.back() == '\\') base.pop_back();
    if (path.size() < base.size() || path.compare(0, base.size(), base) != 0) return {};
    if (IsLink(base)) return base;
    for (size_t at = path.find('\\', base.size() + 1); at != std::string::npos; at = path.find('\\', at + 1))
        if (IsLink(path.substr(0, at))) return path.substr(0, at);
    std::string whole = path;
    while (whole.size() > base.size() && whole.back() == '\\') whole.pop_back();
    return whole.size() > base.size() && IsLink(whole) ? whole : std::string();
}

// The running program's full path.
std::string ExecutableFileName();
// A console program's arguments in UTF-8 like every path here: on Windows
// taken from the system's UTF-16 command line, so that names beyond the ANSI
// code page arrive whole (argc may change with them); elsewhere argv itself.
char** Utf8Arguments(int& argc, char** argv);
// The operating system's code of the last failed call.
int GetLastOSError();
// The system's own text for such a code, in UTF-8 ("There is not enough space
// on the disk."), without a line end.
std::string SystemErrorText(int code);

// Text in the system's OEM code page (names stored by DOS and Windows
// archivers), and in its ANSI code page (the package's own text files), as
// UTF-8.
std::string OemNameToUtf8(const std::string& name);
std::string AnsiToUtf8(const std::string& text);
// Upper-case by the ANSI code page's rules.
std::string AnsiUpperCase(const std::string& text);

// Portable build only: the folder that stands for every drive root, so that
// "C:\a\b" is "<root>/a/b". Paths without a drive keep their form with "/".
// The Win32 build ignores it.
void SetDriveRoot(const std::string& folder);
// The path as the host's own calls take it.
std::string HostPath(const std::string& path);
// The inverse for paths given on a command line: a host path in Windows form.
std::string FromHostPath(const std::string& hostPath);
