// Walking the package folder: members in a fixed order (each folder before
// its contents, names in byte order), so that the same package always gives
// the same archive.
#include "package.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "platform/ascii_case.h"
#include "pack_error.h"
#include "platform/files.h"
#include "platform/string_list.h"
#include "platform/utf8.h"
#include "platform/web_address.h"

namespace fs = std::filesystem;

namespace {

// The names the installer never installs from the payload, at any depth.
constexpr const char* kSkippedNames[] = {"formback.bmp", "control.dat", "formback.jpg", "qrvi.zip"};
// Characters no Windows file name may hold.
constexpr std::string_view kForbiddenInNames = "\\:*?\"<>|";

// The path's bytes as the file system gives them; UTF-8 on Windows too.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

struct TWalk {
    std::optional<TDosTime> fixedTime;
};

TDosTime FileTime(const fs::path& path) {
    std::error_code error;
    const auto written = fs::last_write_time(path, error);
    if (error) throw EPackError(Utf8(path) + ": cannot read its time: " + error.message());
    const auto system = std::chrono::file_clock::to_sys(written);
    return DosTimeOf(std::chrono::system_clock::to_time_t(
                         std::chrono::time_point_cast<std::chrono::system_clock::duration>(system)),
                     false);
}

// A name the installer can store and Windows can create: UTF-8 (stored
// with the archive's UTF-8 flag when it is not ASCII), and none of the
// characters Windows forbids.
void CheckName(const std::string& shown, const std::string& name) {
    if (!IsWellFormedUtf8(name))
        throw EPackError(shown + ": the name is not UTF-8; rename it, or copy the package with a tool that "
                                 "converts names to UTF-8");
    for (unsigned char c : name) {
        if (c < 32 || kForbiddenInNames.find(static_cast<char>(c)) != std::string_view::npos)
            throw EPackError(shown + ": the name holds a character Windows forbids in file names");
    }
}

TPackEntry FileEntry(const fs::path& path, const std::string& name, const TWalk& walk) {
    std::error_code error;
    TPackEntry entry;
    entry.Name = name;
    entry.HostPath = Utf8(path);
    entry.Size = fs::file_size(path, error);
    if (error) throw EPackError(Utf8(path) + ": " + error.message());
    const TDosTime time = walk.fixedTime ? *walk.fixedTime : FileTime(path);
    entry.Time = time.Time;
    entry.Date = time.Date;
    entry.Attributes = faArchive;
    const fs::perms perms = fs::status(path, error).permissions();
    if ((perms & fs::perms::owner_write) == fs::perms::none) entry.Attributes |= faReadOnly;
    return entry;
}

// Adds the folder's contents below prefix (empty, or ending with "/").
void Walk(const fs::path& folder, const std::string& shownFolder, const std::string& prefix, const TWalk& walk,
          std::vector<TPackEntry>& out) {
    std::error_code error;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        children.push_back(it->path());
    if (error) throw EPackError(shownFolder + ": cannot list: " + error.message());
    std::sort(children.begin(), children.end(),
              [](const fs::path& a, const fs::path& b) { return Utf8(a.filename()) < Utf8(b.filename()); });

    std::set<std::string> seen;
    for (const fs::path& child : children) {
        const std::string leaf = Utf8(child.filename());
        const std::string shown = shownFolder + "/" + leaf;
        CheckName(shown, leaf);
        if (!seen.insert(LowerAscii(leaf)).second)
            throw EPackError(shown + ": another name in " + shownFolder +
                             " differs from it only in letter case; on Windows one would replace the other");
        const fs::file_status link = fs::symlink_status(child, error);
        const fs::file_status status = fs::status(child, error);
        if (fs::is_directory(status)) {
            if (fs::is_symlink(link))
                throw EPackError(shown + ": a link to a folder; copy the folder into the package instead");
            TPackEntry entry;
            entry.Name = prefix + leaf + "/";
            entry.Folder = true;
            const TDosTime time = walk.fixedTime ? *walk.fixedTime : FileTime(child);
            entry.Time = time.Time;
            entry.Date = time.Date;
            entry.Attributes = faDirectory;
            out.push_back(entry);
            Walk(child, shown, entry.Name, walk, out);
        } else if (fs::is_regular_file(status)) {
            out.push_back(FileEntry(child, prefix + leaf, walk));
        } else {
            throw EPackError(shown + ": neither a file nor a folder");
        }
    }
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EPackError(Utf8(path) + ": cannot read");
    return text;
}

}  // namespace

TPackage ReadPackage(const std::string& folderName, const std::optional<TDosTime>& fixedTime) {
    const fs::path folder(folderName);
    if (!fs::is_directory(folder)) throw EPackError(folderName + ": no such package folder");
    TPackage package;
    const TWalk walk{fixedTime};

    for (const char* name : {"control.dat", "eula.txt"})
        if (!fs::is_regular_file(folder / name))
            throw EPackError(std::string(name) + " not found in " + folderName + "; every package needs one");
    const fs::path formback = folder / "formback.jpg";
    if (fs::exists(formback)) {
        const std::string head = ReadWhole(formback).substr(0, 3);
        if (head != "\xFF\xD8\xFF") throw EPackError(Utf8(formback) + " is not a JPEG picture");
    }
    for (const char* name : {"control.dat", "eula.txt", "formback.jpg"})
        if (fs::is_regular_file(folder / name)) package.Control.push_back(FileEntry(folder / name, name, walk));
    package.ControlText = ReadWhole(folder / "control.dat");

    const fs::path payload = folder / "payload";
    if (!fs::is_directory(payload)) throw EPackError("payload folder not found in " + folderName);
    Walk(payload, "payload", "", walk, package.Payload);
    const fs::path media = folder / "media";
    if (fs::is_directory(media)) Walk(media, "media", "", walk, package.Media);
    // The banner opens the first line of goto.txt; the installer takes a web
    // or mail address only, and anything else would leave the banner on the
    // distributor's address.
    for (const TPackEntry& entry : package.Media) {
        if (entry.Folder || LowerAscii(entry.Name) != "goto.txt") continue;
        TStringList lines;
        lines.SetText(ReadWhole(media / entry.Name));  // an ASCII name
        const std::string address = lines.Count() > 0 ? lines[0] : std::string();
        if (!IsOpenableAddress(address))
            throw EPackError("media/" + entry.Name + ": the first line \"" + address +
                             "\" is not an http://, https:// or mailto: address; the banner opens nothing else");
    }

    // The payload shares the top level with the control members; one of the
    // same name would take a control member's place.
    for (const TPackEntry& entry : package.Payload) {
        const std::string name = entry.Folder ? entry.Name.substr(0, entry.Name.size() - 1) : entry.Name;
        if (name.find('/') != std::string::npos) continue;
        for (const char* control : kControlMembers)
            if (LowerAscii(name) == control)
                throw EPackError("payload/" + name + " would take the place of the package's own " + control +
                                 "; move it into a folder of the payload");
    }
    for (const TPackEntry& entry : package.Payload) {
        if (entry.Folder) continue;
        const std::string leaf = LowerAscii(NameOf(entry.Name, "/"));
        for (const char* skipped : kSkippedNames)
            if (leaf == skipped)
                package.Warnings.push_back("payload/" + entry.Name +
                                           " will not be installed: the installer skips that file name");
    }
    return package;
}
