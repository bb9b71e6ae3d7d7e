// make-installer: builds an installer from a package folder. The result is a
// copy of the stub, the integrity record (the archive's length and CRC-32,
// which the installer checks at start-up) and one ZIP archive: the
// control members and qrvi.zip (the media, itself an archive made in memory
// first) at the top level, the payload beside them, every file encrypted
// with the archive password, offsets counted from the start of the file.
// The stub and the password come from a built tree (--build-dir, which holds
// installer.exe and installer.settings) or are given one by one.
//
//   make-installer [--build-dir DIR] [--stub FILE] [--password TEXT] [--url ADDRESS]
//                  [--method lzma|deflate] [--product-version TEXT] [--level 0-9] [--mtime TIME] [--quiet]
//                  PACKAGE_DIR OUTPUT
//
// Exit status: 0 written and read back, 1 refused or failed (nothing
// written), 2 a wrong command line.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/format/integrity_record.h"
#include "compressor.h"
#include "control_check.h"
#include "dos_time.h"
#include "integrity_seal.h"
#include "pack_error.h"
#include "package.h"
#include "platform/files.h"
#include "progress.h"
#include "read_back.h"
#include "stub_image.h"
#include "version_slot.h"
#include "zip_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr int kDefaultLevel = 6;

const char kUsageText[] =
    "usage: make-installer [--build-dir DIR] [--stub FILE] [--password TEXT] [--url ADDRESS]\n"
    "                      [--method lzma|deflate] [--product-version TEXT] [--level 0-9] [--mtime TIME] [--quiet]\n"
    "                      PACKAGE_DIR OUTPUT\n"
    "\n"
    "Builds an installer from a package folder (control.dat, eula.txt, formback.jpg,\n"
    "media/, payload/).\n"
    "  --build-dir DIR   a built tree holding installer.exe and installer.settings\n"
    "  --stub FILE       the installer stub (default: installer.exe of --build-dir)\n"
    "  --password TEXT   the archive password, the one the stub was built with\n"
    "                    (default: the one installer.settings of --build-dir names)\n"
    "  --url ADDRESS     web address for the banner, at most 92 characters\n"
    "  --method NAME     lzma or deflate (default: lzma where this packer has it)\n"
    "  --product-version TEXT\n"
    "                    the product's version for the list of installed\n"
    "                    programs (DisplayVersion), at most 32 characters\n"
    "  --level N         compression level, 0 (store) to 9 (default 6)\n"
    "  --mtime TIME      time stamp of every member, seconds since 1970 or\n"
    "                    YYYY-MM-DD[THH:MM[:SS]] in UTC (default: SOURCE_DATE_EPOCH,\n"
    "                    else each file's own)\n"
    "  --quiet           no progress bar and no summary\n"
    "Example: make-installer --build-dir build/win32 examples/sample sample-setup.exe\n";

struct TOptions {
    std::optional<std::string> buildDir, stub, password, url, method, productVersion, level, mtime;
    bool quiet = false;
    std::vector<std::string> positional;
};

// Parses "--name value" and "--name=value"; false on anything unknown.
bool ParseOptions(int argc, char** argv, TOptions& options) {
    struct TValueOption {
        const char* Name;
        std::optional<std::string> TOptions::*Field;
    };
    static const TValueOption kValueOptions[] = {
        {"--build-dir", &TOptions::buildDir}, {"--stub", &TOptions::stub}, {"--password", &TOptions::password},
        {"--url", &TOptions::url},            {"--level", &TOptions::level}, {"--mtime", &TOptions::mtime},
        {"--method", &TOptions::method},
        {"--product-version", &TOptions::productVersion},
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
            continue;
        }
        bool known = false;
        for (const TValueOption& option : kValueOptions) {
            const std::string name = option.Name;
            if (arg == name && i + 1 < argc) {
                options.*option.Field = argv[++i];
                known = true;
            } else if (arg.rfind(name + "=", 0) == 0) {
                options.*option.Field = arg.substr(name.size() + 1);
                known = true;
            }
            if (known) break;
        }
        if (!known) return false;
    }
    return options.positional.size() == 2;
}

void Warn(const std::string& text) { std::fprintf(stderr, "make-installer: warning: %s\n", text.c_str()); }

struct TSettings {
    std::string stubPath;
    std::string password;
    int level = kDefaultLevel;
    TPackMethod method = DefaultPackMethod();
    std::optional<TDosTime> fixedTime;
};

TSettings ResolveSettings(const TOptions& options) {
    TSettings settings;
    if (options.buildDir) {
        const auto built = ReadBuildSettings(*options.buildDir);
        const auto password = built.find("password");
        if (password == built.end())
            throw EPackError(*options.buildDir + "/installer.settings names no password; rebuild the tree");
        if (options.password && *options.password != password->second)
            throw EPackError("--password differs from the password the stub of " + *options.buildDir +
                             " was built with; its installer could not open the archive (rebuild with "
                             "-DSTUB_ARCHIVE_PASSWORD to change it)");
        settings.password = password->second;
        settings.stubPath = options.stub ? *options.stub : *options.buildDir + "/installer.exe";
    } else {
        if (!options.stub) throw EPackError("no stub: give --build-dir or --stub");
        if (!options.password) throw EPackError("no archive password: give --build-dir or --password");
        settings.stubPath = *options.stub;
        settings.password = *options.password;
    }
    if (settings.password.empty()) throw EPackError("the archive password is empty; members must be encrypted");

    if (options.method) {
        const std::optional<TPackMethod> method = ParsePackMethod(*options.method);
        if (!method) throw EPackError("--method takes lzma or deflate, not \"" + *options.method + "\"");
        if (!PackMethodAvailable(*method))
            throw EPackError(std::string("this make-installer was built without LZMA (no liblzma for its platform); "
                                         "use --method deflate"));
        settings.method = *method;
    }
    if (options.level) {
        const std::string& level = *options.level;
        if (level.size() != 1 || level[0] < '0' || level[0] > '9')
            throw EPackError("--level takes 0 (store) to 9, not \"" + level + "\"");
        settings.level = level[0] - '0';
    }
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (options.mtime) {
        settings.fixedTime = ParseFixedTime(*options.mtime);
        if (!settings.fixedTime)
            throw EPackError("--mtime takes seconds since 1970 or YYYY-MM-DD[THH:MM[:SS]], not \"" + *options.mtime +
                             "\"");
    } else if (epoch && *epoch) {
        settings.fixedTime = ParseFixedTime(epoch);
        if (!settings.fixedTime || std::string(epoch).find('-') != std::string::npos)
            throw EPackError("SOURCE_DATE_EPOCH must be seconds since 1970, not \"" + std::string(epoch) + "\"");
    }
    return settings;
}

// The time stamp of qrvi.zip: the fixed one, else the newest of what it holds.
TDosTime InnerArchiveTime(const TPackage& package, const TSettings& settings) {
    if (settings.fixedTime) return *settings.fixedTime;
    TDosTime newest{package.Control.front().Time, package.Control.front().Date};
    if (!package.Media.empty()) newest = {};
    for (const TPackEntry& entry : package.Media) newest = Later(newest, {entry.Time, entry.Date});
    return newest;
}

// Removes the file when the run ends before the file is handed over.
class TScratchFile {
public:
    explicit TScratchFile(std::string path) : path_(std::move(path)) {}
    ~TScratchFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

struct TSummary {
    int files = 0;
    int folders = 0;
    uint64_t bytes = 0;
    uint64_t packed = 0;
};

// Counts the members written, but for the one left out (qrvi.zip, whose
// members are counted themselves).
void Tally(const std::vector<TWrittenMember>& members, TSummary& summary, const std::string& leftOut = {}) {
    for (const TWrittenMember& m : members) {
        if (m.Name == leftOut) continue;
        if (!m.Name.empty() && m.Name.back() == '/') {
            ++summary.folders;
            continue;
        }
        ++summary.files;
        summary.bytes += m.Size;
        summary.packed += m.CompressedSize;
    }
}

int Run(const TOptions& options) {
    const TSettings settings = ResolveSettings(options);
    TStub stub = ReadStub(settings.stubPath);
    // Checked against the stub itself: a settings file may belong to another
    // build, and an installer sealed with a password its stub does not hold
    // could open none of its members.
    if (!StubHoldsPassword(stub, settings.password))
        throw EPackError((options.password ? "--password is not the password "
                                           : "the password of " + *options.buildDir +
                                                 "/installer.settings is not the one ") +
                         settings.stubPath +
                         " was built with; its installer could not open the archive (give the stub's password, or "
                         "rebuild the stub with -DSTUB_ARCHIVE_PASSWORD)");
    if (options.url) PatchWebAddress(stub, *options.url);
    if (options.productVersion) PatchProductVersion(stub, *options.productVersion);

    const std::string& output = options.positional[1];
    TPackage package = ReadPackage(options.positional[0], settings.fixedTime);
    for (const std::string& warning : CheckControlFile(package.ControlText, package.Payload))
        package.Warnings.push_back(warning);
    if (stub.Signed)
        package.Warnings.push_back(settings.stubPath +
                                   " is signed already; its signature will not cover the archive: "
                                   "sign the installer after packing instead");
    for (const std::string& warning : package.Warnings) Warn(warning);

    uint64_t total = 0;
    for (const auto* list : {&package.Control, &package.Media, &package.Payload})
        for (const TPackEntry& entry : *list) total += entry.Size;
    TPackProgress progress(total, StderrIsTerminal() && !options.quiet);
    auto tell = [&progress](uint64_t bytes) { progress.Add(bytes); };

    // The media archive, made in memory first.
    TMemorySink innerSink;
    TZipWriter inner(innerSink, settings.password, settings.level, settings.method);
    inner.OnProgress = tell;
    for (const TPackEntry& entry : package.Media) inner.Add(entry);
    inner.Finish();
    TPackEntry qrvi;
    qrvi.Name = "qrvi.zip";
    qrvi.Content = innerSink.Bytes();
    qrvi.Size = qrvi.Content.size();
    const TDosTime qrviTime = InnerArchiveTime(package, settings);
    qrvi.Time = qrviTime.Time;
    qrvi.Date = qrviTime.Date;
    qrvi.Attributes = faArchive;

    // The installer: the stub, then the archive, into a scratch file beside
    // the output that becomes the output only once it reads back.
    TScratchFile part(output + ".part");
    TFileSink sink(part.Path());
    sink.Write(stub.Bytes.data(), stub.Bytes.size());
    // The integrity record, filled in once the archive after it is complete.
    const uint64_t recordPosition = sink.Position();
    const std::array<uint8_t, kIntegrityRecordSize> unsealed{};
    sink.Write(unsealed.data(), unsealed.size());
    TZipWriter outer(sink, settings.password, settings.level, settings.method);
    outer.OnProgress = tell;
    for (const TPackEntry& entry : package.Control) outer.Add(entry);
    outer.Add(qrvi);
    for (const TPackEntry& entry : package.Payload) outer.Add(entry);
    outer.Finish();
    sink.Close();
    SealArchive(part.Path(), recordPosition);
    progress.Clear();

    std::vector<std::string> controlMembers;
    for (const TPackEntry& entry : package.Control) controlMembers.push_back(entry.Name);
    controlMembers.push_back(qrvi.Name);
    ReadBack({part.Path(), outer.Members(), controlMembers}, settings.password);
    {
        TScratchFile innerFile(output + ".qrvi.part");
        TFileSink innerCopy(innerFile.Path());
        innerCopy.Write(qrvi.Content.data(), qrvi.Content.size());
        innerCopy.Close();
        ReadBack({innerFile.Path(), inner.Members(), {}}, settings.password);
    }

    std::error_code error;
    fs::rename(part.Path(), output, error);
    if (error) {
        // Some systems do not rename over an existing file.
        fs::remove(output, error);
        fs::rename(part.Path(), output, error);
        if (error) throw EPackError(output + ": cannot write: " + error.message());
    }

    if (!options.quiet) {
        TSummary summary;
        Tally(outer.Members(), summary, qrvi.Name);
        Tally(inner.Members(), summary);
        const double ratio = summary.bytes ? 100.0 * static_cast<double>(summary.packed) / summary.bytes : 100.0;
        std::printf("%s: %d files and %d folders, %llu bytes packed into %llu (%.1f%%), installer %llu bytes\n",
                    output.c_str(), summary.files, summary.folders, static_cast<unsigned long long>(summary.bytes),
                    static_cast<unsigned long long>(summary.packed), ratio,
                    static_cast<unsigned long long>(sink.Position()));
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Paths in UTF-8, as the file layer takes them.
    argv = Utf8Arguments(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            return kOk;
        }
    }
    TOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    try {
        return Run(options);
    } catch (const EPackError& e) {
        std::fprintf(stderr, "make-installer: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-installer: %s\n", e.what());
    }
    return kRefused;
}
