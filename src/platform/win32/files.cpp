// The file layer on Windows: thin calls into the system's wide-character
// file API, the program's UTF-8 paths converted on the way in and out.
#include <windows.h>
#include <ntsecapi.h>

#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/win32/wide_text.h"

// The C runtime's own split of the UTF-16 command line, as it splits the
// ANSI one into argv: in msvcrt, which every program of ours imports, where
// the shell's CommandLineToArgvW would pull shell32 and the DLLs it loads
// into programs that need nothing else of it.
struct TStartupInfo {
    int NewMode;
};
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                                      TStartupInfo* startup);

namespace {

// Wraps the system's file calls so that callers see UTF-8 paths, an opaque handle and plain
// results: -1, false or an empty string on failure, with the cause left in the system's last
// error. Files are opened or created first, then read, written, dated and flushed through the
// handle, which the caller must close. The path functions stand alone and need no handle. The last
// group turns process arguments, error messages and text in the system's code pages into the
// program's form.
HANDLE AsHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

FileHandle FromHandle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? InvalidFileHandle : reinterpret_cast<FileHandle>(handle);
}

}  // namespace

void SetDriveRoot(const std::string&) {}
std::string HostPath(const std::string& path) { return path; }
std::string FromHostPath(const std::string& hostPath) {
    std::string path = hostPath;
    // Replacing this byte is harmless to multi-byte characters, since in UTF-8 their bytes are all
    // 0x80 or above.
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

FileHandle FileOpen(const std::string& path, uint16_t mode) {
    // Indexed by the low two bits of the mode for access and by bits 4 to 7 for sharing: mode 0x20
    // gives access 0 and share 2, reading while others may only read.
    static const DWORD kAccess[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    static const DWORD kShare[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
    const unsigned access = mode & 3;
    const unsigned share = (mode & 0xF0) >> 4;
    // Keeps both indexes inside their tables, as the masks alone let through access 3 and shares 5
    // to 15.
    if (access > 2 || share > 4) return InvalidFileHandle;
    return FromHandle(CreateFileW(WideFromUtf8(path).c_str(), kAccess[access], kShare[share], nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle FileCreate(const std::string& path) {
    // An existing file is emptied, and nobody else can open it until the handle is closed.
    return FromHandle(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

int32_t FileRead(FileHandle handle, void* buffer, int32_t count) {
    DWORD n = 0;
    if (count <= 0) return 0;
    // A result of 0 for a positive count means the end of the file, and a short count is no error.
    if (!ReadFile(AsHandle(handle), buffer, static_cast<DWORD>(count), &n, nullptr)) return -1;
    return static_cast<int32_t>(n);
}

int32_t FileWrite(FileHandle handle, const void* buffer, int32_t count) {
    DWORD n = 0;
    if (count <= 0) return 0;
    if (!WriteFile(AsHandle(handle), buffer, static_cast<DWORD>(count), &n, nullptr)) return -1;
    return static_cast<int32_t>(n);
}

int64_t FileSeek(FileHandle handle, int64_t offset, int origin) {
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(AsHandle(handle), distance, &result, static_cast<DWORD>(origin))) return -1;
    return result.QuadPart;
}

void FileClose(FileHandle handle) { CloseHandle(AsHandle(handle)); }

bool FileFlush(FileHandle handle) { return FlushFileBuffers(AsHandle(handle)) != 0; }

int32_t FileGetDate(FileHandle handle) {
    FILETIME written, local;
    WORD date = 0, time = 0;
    if (!GetFileTime(AsHandle(handle), nullptr, nullptr, &written)) return -1;
    if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToDosDateTime(&local, &date, &time)) return -1;
    // Date in the high word, time in the low one: noon on 1 January 2000 is 0x2821 and 0x6000, so
    // 0x28216000. From 2044 on the top bit is set and a good stamp is negative, so test for -1 and
    // not for less than zero.
    return static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
}

bool FileSetDate(FileHandle handle, int32_t dosDateTime) {
    FILETIME local, written;
    const auto v = static_cast<uint32_t>(dosDateTime);
    if (!DosDateTimeToFileTime(static_cast<WORD>(v >> 16), static_cast<WORD>(v & 0xFFFF), &local)) return false;
    if (!LocalFileTimeToFileTime(&local, &written)) return false;
    // Only the time of the last write changes; the null arguments leave the creation and access
    // times alone.
    return SetFileTime(AsHandle(handle), nullptr, nullptr, &written) != 0;
}

int32_t FileGetAttr(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int32_t>(attributes);
}

bool FileSetAttr(const std::string& path, uint32_t attributes) {
    return SetFileAttributesW(WideFromUtf8(path).c_str(), attributes) != 0;
}

bool FileExists(const std::string& path) {
    const int32_t attributes = FileGetAttr(path);
    return attributes != -1 && (attributes & faDirectory) == 0;
}

bool DirectoryExists(const std::string& path) {
    const int32_t attributes = FileGetAttr(path);
    // The test for -1 has to stay: it has every bit set, so a missing path would otherwise look
    // like a folder.
    return attributes != -1 && (attributes & faDirectory) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileW(WideFromUtf8(path).c_str()) != 0; }

bool RemoveFolder(const std::string& path) { return RemoveDirectoryW(WideFromUtf8(path).c_str()) != 0; }

bool RemoveFileAtRestart(const std::string& path) {
    // True means the removal is scheduled, not done: the file stays in place until the restart.
    return MoveFileExW(WideFromUtf8(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    // An existing target is replaced. Copying is not allowed for, so a move to another volume
    // fails.
    return MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool ForceDirectories(const std::string& path) {
    std::string dir = path;
    while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    if (dir.empty()) return false;
    if (DirectoryExists(dir) || (dir.size() == 2 && dir[1] == ':')) return true;
    const std::string parent = FolderOf(dir);
    if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
    return CreateDirectoryW(WideFromUtf8(dir).c_str(), nullptr) != 0 || DirectoryExists(dir);
}

std::string GetCurrentDir() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
    // A buffer that is too small yields the size needed instead of the length, so a larger number
    // means nothing usable was written.
    return n == 0 || n > MAX_PATH ? std::string() : Utf8FromWide(buffer, n);
}

std::string TemporaryFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH) return "C:\\";
    std::string folder = Utf8FromWide(buffer, n);
    if (folder.back() != '\\') folder += '\\';
    return folder;
}

// Returns a new folder's path with its closing backslash, or an empty string. Success means that
// this call created the folder, never that it found one.
std::string CreateOwnFolder(const std::string& parent, const std::string& prefix) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        uint8_t random[8];
        // RtlGenRandom, in advapi32, which every process of ours has loaded.
        if (!SystemFunction036(random, sizeof random)) return {};
        std::string folder = WithBackslash(parent) + prefix;
        static constexpr char kHex[] = "0123456789abcdef";
        // Two digits for each byte, high half first: 0xA7 adds a7, and the eight bytes give
        // sixteen digits.
        for (uint8_t byte : random) folder += {kHex[byte >> 4], kHex[byte & 15]};
        // Fails when the name exists, whoever made it.
        if (CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr)) return folder + '\\';
        // Only a name already taken is worth another draw; a missing parent or a denied right
        // would fail the same way each time.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

bool IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    // A file the system does not mark is still a link when it resolves to
    // another name than its folder's and its own: Wine shows a Unix link to a
    // file as a plain file, and writes and removes through it.
    const std::string folder = ResolvedPath(FolderOf(path));
    const std::string resolved = ResolvedPath(path);
    if (folder.empty() || resolved.empty()) return false;
    const TWideText expected = WideFromUtf8(WithBackslash(folder) + path.substr(path.find_last_of('\\') + 1));
    const TWideText found = WideFromUtf8(resolved);
    return CompareStringOrdinal(expected.c_str(), static_cast<int>(expected.size()), found.c_str(),
                                static_cast<int>(found.size()), TRUE) != CSTR_EQUAL;
}

bool RemoveLink(const std::string& path) {
    // The link itself is opened, and removed only when the handle says it
    // holds the reparse point: a system that opened the target instead would
    // remove that.
    HANDLE link = CreateFileW(WideFromUtf8(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (link == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION opened{};
    FILE_DISPOSITION_INFO remove{TRUE};
    const bool removed = GetFileInformationByHandle(link, &opened) &&
                         (opened.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                         SetFileInformationByHandle(link, FileDispositionInfo, &remove, sizeof remove);
    CloseHandle(link);
    return removed;
}

std::string ResolvedPath(const std::string& path) {
    HANDLE opened = CreateFileW(WideFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return {};
    // Room for the longest path the system has.
    std::vector<wchar_t> buffer(32768);
    const DWORD n = GetFinalPathNameByHandleW(opened, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    CloseHandle(opened);
    if (n == 0 || n >= buffer.size()) return {};
    // Without the "\\?\" prefix: "C:\...", and "\\server\share\..." for "\\?\UNC\server\share\...".
    size_t start = 0;
    if (n >= 8 && wcsncmp(buffer.data(), L"\\\\?\\UNC\\", 8) == 0) {
        start = 6;
        buffer[start] = L'\\';
    } else if (n >= 4 && wcsncmp(buffer.data(), L"\\\\?\\", 4) == 0) {
        start = 4;
    }
    return Utf8FromWide(buffer.data() + start, n - start);
}

std::string ExecutableFileName() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A length equal to the buffer's size means the path was cut off, so the buffer doubles,
        // from 261 to 522 characters and on, until it fits.
        if (n < buffer.size()) return Utf8FromWide(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

char** Utf8Arguments(int& argc, char** argv) {
    // Kept for the life of the program, as argv is: every argument in one
    // text, each ending with its NUL.
    static std::string text;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    TStartupInfo startup{0};
    // No wildcards expanded: patterns are the program's to match.
    if (__wgetmainargs(&count, &wide, &environment, 0, &startup) < 0 || !wide) return argv;
    for (int i = 0; i < count; ++i) {
        text += Utf8FromWide(wide[i], wcslen(wide[i]));
        text += '\0';
    }
    pointers.assign(static_cast<size_t>(count) + 1, nullptr);
    char* next = text.data();
    for (int i = 0; i < count; ++i, next += std::strlen(next) + 1) pointers[static_cast<size_t>(i)] = next;
    argc = count;
    return pointers.data();
}

// Ask right after the call that failed, since a later system call may overwrite the code.
int GetLastOSError() { return static_cast<int>(GetLastError()); }

std::string SystemErrorText(int code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = n ? Utf8FromWide(text, n) : "System error " + std::to_string(code) + ".";
    if (text) LocalFree(text);
    // System messages normally end in a line break, which would spoil a text they are put into.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    return result;
}

// The OEM code page is the system's whatever the file API's setting: an
// archiver on DOS or Windows stores names in it.
std::string OemNameToUtf8(const std::string& name) { return Utf8FromCodePage(CP_OEMCP, name); }

std::string AnsiToUtf8(const std::string& text) { return Utf8FromCodePage(CP_ACP, text); }

std::string AnsiUpperCase(const std::string& text) {
    std::string out = text;
    // Works in place on bytes in the ANSI code page, so UTF-8 text must not be passed here.
    if (!out.empty()) CharUpperBuffA(out.data(), static_cast<DWORD>(out.size()));
    return out;
}
