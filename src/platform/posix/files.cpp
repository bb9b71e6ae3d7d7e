// The file layer on POSIX systems. Windows paths are mapped: backslashes
// become slashes and a drive ("C:") becomes the configured root folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/oem_table.h"
#include "platform/utf8.h"

namespace {

// Names in Windows form go through HostPath on their way to a system call, and names the system
// hands back go through FromHostPath, which turns the slashes but adds no drive letter. This root
// is the state the two directions share with SetDriveRoot: changing it redirects later calls that
// name a drive, while handles already open are unaffected.
std::string g_driveRoot = "/";

int HostFd(FileHandle handle) { return static_cast<int>(handle); }

// Encodes one code point in one to four bytes. U+00E9 takes the second branch: 0xE9 >> 6 is 3,
// giving 0xC3, and the low six bits, 0x29, give 0xA9.
void AppendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

void SetDriveRoot(const std::string& folder) { g_driveRoot = folder.empty() ? "/" : folder; }

// Drops the drive letter, so C: and D: reach the same tree. With the root "/srv/c", "C:\app\x.txt"
// becomes "/srv/c/app/x.txt"; a path without a drive only has its backslashes turned.
std::string HostPath(const std::string& path) {
    std::string rest = path;
    std::string prefix;
    if (path.size() >= 2 && path[1] == ':') {
        prefix = g_driveRoot;
        rest = path.substr(2);
        // With a root ending in a slash, the path's own leading separator goes, or "C:\app" under
        // "/" would become "//app".
        if (!prefix.empty() && prefix.back() == '/' && !rest.empty() && (rest[0] == '\\' || rest[0] == '/'))
            rest.erase(0, 1);
        // "C:readme.txt" has no separator after the drive; without this one it would join the
        // root's last folder name, as in "/srv/creadme.txt".
        if (!prefix.empty() && prefix.back() != '/' && !rest.empty() && rest[0] != '\\' && rest[0] != '/')
            prefix += '/';
    }
    for (char& c : rest)
        if (c == '\\') c = '/';
    return prefix + rest;
}

std::string FromHostPath(const std::string& hostPath) {
    std::string path = hostPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

FileHandle FileOpen(const std::string& path, uint16_t mode) {
    int flags = O_RDONLY;
    // Just the low two bits choose the access; a value matching neither test stays read-only.
    if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
    if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
    const std::string host = HostPath(path);
    struct stat st {};
    // POSIX lets a directory be opened for reading, so folders are turned away before open.
    if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return InvalidFileHandle;
    const int fd = open(host.c_str(), flags | O_CLOEXEC);
    return fd < 0 ? InvalidFileHandle : fd;
}

FileHandle FileCreate(const std::string& path) {
    // An existing file is emptied. The process's umask narrows the 0666 permissions of a new one.
    const int fd = open(HostPath(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? InvalidFileHandle : fd;
}

// Keeps reading until count bytes are in, because one read may return fewer. A short result means
// the end of the data or an error after some bytes had arrived; -1 means it failed before the
// first byte.
int32_t FileRead(FileHandle handle, void* buffer, int32_t count) {
    if (count <= 0) return 0;
    auto* p = static_cast<char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = read(HostFd(handle), p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? done : -1;
        if (n == 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t FileWrite(FileHandle handle, const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const auto* p = static_cast<const char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = write(HostFd(handle), p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, otherwise a write that makes no progress would loop
        // forever.
        if (n <= 0) return done > 0 ? done : -1;
        done += static_cast<int32_t>(n);
    }
    return done;
}

// Origin 0 is the start and 1 the current position; other values count from the end. Returns the
// new position, or -1 on failure.
int64_t FileSeek(FileHandle handle, int64_t offset, int origin) {
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    return lseek(HostFd(handle), static_cast<off_t>(offset), whence);
}

void FileClose(FileHandle handle) { close(HostFd(handle)); }

bool FileFlush(FileHandle handle) { return fsync(HostFd(handle)) == 0; }

int32_t FileGetDate(FileHandle handle) {
    struct stat st {};
    if (fstat(HostFd(handle), &st) != 0) return -1;
    struct tm t {};
    localtime_r(&st.st_mtime, &t);
    // tm_year counts from 1900, and the packed date can't express a year before 1980.
    if (t.tm_year < 80) return -1;
    // Year, month and day take 7, 4 and 5 bits; hour, minute and half-seconds take 5, 6 and 5.
    // 2024-03-15 13:45:30 packs to 0x586F and 0x6DAF, together 0x586F6DAF. An odd second is
    // rounded down.
    const uint32_t date = ((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday;
    const uint32_t time = (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2);
    return static_cast<int32_t>((date << 16) | time);
}

bool FileSetDate(FileHandle handle, int32_t dosDateTime) {
    const uint32_t v = static_cast<uint32_t>(dosDateTime);
    struct tm t {};
    t.tm_year = static_cast<int>((v >> 25) & 0x7F) + 80;
    t.tm_mon = static_cast<int>((v >> 21) & 0x0F) - 1;
    t.tm_mday = static_cast<int>((v >> 16) & 0x1F);
    t.tm_hour = static_cast<int>((v >> 11) & 0x1F);
    t.tm_min = static_cast<int>((v >> 5) & 0x3F);
    t.tm_sec = static_cast<int>(v & 0x1F) * 2;
    // Lets mktime work out whether summer time applied on that date, since the packed value is
    // local time and doesn't say.
    t.tm_isdst = -1;
    const time_t when = mktime(&t);
    if (when == static_cast<time_t>(-1)) return false;
    // Sets the access time along with the modification time.
    struct timespec times[2] = {{when, 0}, {when, 0}};
    return futimens(HostFd(handle), times) == 0;
}

int32_t FileGetAttr(const std::string& path) {
    struct stat st {};
    if (stat(HostPath(path).c_str(), &st) != 0) return -1;
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= faDirectory;
    else attributes |= faArchive;
    // Looks at the owner's write bit alone, the same bit FileSetAttr gives back.
    if ((st.st_mode & S_IWUSR) == 0) attributes |= faReadOnly;
    return static_cast<int32_t>(attributes);
}

bool FileSetAttr(const std::string& path, uint32_t attributes) {
    const std::string host = HostPath(path);
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    // Read-only takes write permission from everyone, but clearing it restores the owner's alone:
    // 0664 becomes 0444, then 0644. Other attribute bits are ignored.
    if (attributes & faReadOnly) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    return chmod(host.c_str(), mode) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(HostPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::string& path) {
    // The check follows links, so a link to a folder is refused here; RemoveLink takes those.
    if (DirectoryExists(path)) return false;
    return unlink(HostPath(path).c_str()) == 0;
}

bool RemoveFolder(const std::string& path) { return rmdir(HostPath(path).c_str()) == 0; }

// The portable build runs where nothing restarts to clean up.
bool RemoveFileAtRestart(const std::string&) { return false; }

// An existing file at the target is replaced. A move to another file system fails.
bool RenameFile(const std::string& from, const std::string& to) {
    return rename(HostPath(from).c_str(), HostPath(to).c_str()) == 0;
}

bool ForceDirectories(const std::string& path) {
    std::string host = HostPath(path);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    if (host.empty()) return false;
    // Creates each missing level from the top down: "/a/b" is cut at 2 for "/a" and at 4 for the
    // whole. Starting at 1 keeps a leading slash from yielding an empty part.
    for (size_t i = 1; i <= host.size(); ++i) {
        if (i != host.size() && host[i] != '/') continue;
        const std::string part = host.substr(0, i);
        struct stat st {};
        if (stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        // EEXIST is accepted because another process may create the folder between stat and mkdir.
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string GetCurrentDir() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return {};
    return FromHostPath(buffer);
}

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = FromHostPath(folder && *folder ? folder : "/tmp");
    // The path can't be empty here, as an empty TMPDIR already fell back to "/tmp", so back() is
    // valid.
    if (path.back() != '\\') path += '\\';
    return path;
}

// Appends 16 random hex digits to the prefix and lets mkdir itself test whether the name is free,
// so no gap lies between check and creation. A taken name gets a new draw, up to 16 tries; other
// errors end the loop. Mode 0700 keeps other users out. Returns the folder with a trailing
// backslash, or an empty string on failure.
std::string CreateOwnFolder(const std::string& parent, const std::string& prefix) {
    FILE* source = std::fopen("/dev/urandom", "rb");
    if (!source) return {};
    std::string made;
    for (int attempt = 0; attempt < 16 && made.empty(); ++attempt) {
        unsigned char random[8];
        if (std::fread(random, 1, sizeof random, source) != sizeof random) break;
        std::string folder = WithBackslash(parent) + prefix;
        static constexpr char kHex[] = "0123456789abcdef";
        for (unsigned char byte : random) folder += {kHex[byte >> 4], kHex[byte & 15]};
        // Fails when the name exists, whoever made it.
        if (mkdir(HostPath(folder).c_str(), 0700) == 0) made = folder + '\\';
        else if (errno != EEXIST) break;
    }
    std::fclose(source);
    return made;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    // lstat examines the link itself, where stat would report on its target.
    return lstat(HostPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool RemoveLink(const std::string& path) { return IsLink(path) && unlink(HostPath(path).c_str()) == 0; }

std::string ResolvedPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result, which must be freed here. It fails when
    // the path doesn't exist.
    char* resolved = realpath(HostPath(path).c_str(), nullptr);
    if (!resolved) return {};
    const std::string result = FromHostPath(resolved);
    std::free(resolved);
    return result;
}

std::string ExecutableFileName() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    // readlink writes no terminating NUL, so the length has to come from n.
    return FromHostPath(std::string(buffer, static_cast<size_t>(n)));
}

char** Utf8Arguments(int&, char** argv) { return argv; }

// Must be called straight after the failure, before another library call overwrites errno.
int GetLastOSError() { return errno; }

std::string SystemErrorText(int code) { return std::string(std::strerror(code)) + "."; }

std::string OemNameToUtf8(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const auto b = static_cast<uint8_t>(c);
        AppendUtf8(out, b < 0x80 ? b : kCp437ToUnicode[b - 0x80]);
    }
    return out;
}

std::string AnsiToUtf8(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<uint8_t>(c);
        // Code page 1252 differs from Unicode's first 256 code points only in 0x80..0x9F, so other
        // bytes already are their code points.
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252ToUnicode[b - 0x80] : b);
    }
    return out;
}

// Works byte by byte and keeps the length. The text must be in code page 1252: in UTF-8 a lead
// byte such as 0xE2 would turn into 0xC2 and corrupt the character.
std::string AnsiUpperCase(const std::string& text) {
    // Code page 1252: a-z, the accented letters 0xE0..0xFE except the division
    // sign, and the three letters whose capitals lie elsewhere.
    std::string out = text;
    for (char& c : out) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 32);
        else if (b >= 0xE0 && b <= 0xFE && b != 0xF7) c = static_cast<char>(b - 32);
        else if (b == 0x9A || b == 0x9C || b == 0x9E) c = static_cast<char>(b - 16);
        else if (b == 0xFF) c = static_cast<char>(0x9F);
    }
    return out;
}
