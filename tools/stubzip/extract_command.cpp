// extract: every entry (or those the patterns select) written below DESTDIR
// with its folders, replacing existing files (-n: keeping them).
// test: every entry decoded and CRC-checked, nothing written.
// Both name each entry that failed, with the reason, on standard error, show
// a progress bar there when it is a terminal, and end with a one-line summary.
// A catalogue that is not as the archive declares it is said as a warning.
// Exit status: 0 all selected entries came out whole with a matching CRC-32,
// 1 some did not, 2 the archive could not be read (or was refused: entries
// that overlap).
#include "extract_command.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define STUBZIP_ISATTY(fd) _isatty(fd)
#define STUBZIP_FILENO(f) _fileno(f)
#else
#include <unistd.h>
#define STUBZIP_ISATTY(fd) isatty(fd)
#define STUBZIP_FILENO(f) fileno(f)
#endif

#include "archive/batch/batch_unzip.h"
#include "archive/format/method_names.h"
#include "command_line.h"
#include "interrupt.h"
#include "platform/batch_ui.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace {

constexpr int kProgressWidth = 40;

std::string DisplayName(const TBatchUnZip& zip, int index) {
    std::string name = zip.Entry(index).FullName();
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

// Why an entry did not come out, for the reasons that need no path.
struct TSkipText {
    TSkipReason reason;
    const char* text;
};
constexpr TSkipText kSkipTexts[] = {
    {srBadPassword, "wrong password"},
    {srUnsafeName, "unsafe name refused (a parent-folder step, a drive, a device, a stream or a trailing dot)"},
    {srWrongSize, "size differs from the header"},
    {srDataMissing, "data missing (no local header, or data past the end of the archive)"},
    {srWriteError, "cannot write (disk full?)"},
    {srFolderWithData, "folder entry carries data"},
    {srStrongEncryption, "encrypted with PKWARE's strong encryption, which is not supported"},
    {srSizeUnknown, "size unknown: the central directory cannot be read and no data descriptor ends the data"},
};

std::string SkipText(TSkipReason reason) {
    for (const TSkipText& row : kSkipTexts)
        if (row.reason == reason) return row.text;
    return "failed (reason " + std::to_string(static_cast<int>(reason)) + ")";
}

// The events of one run turned into a tally, messages and a progress bar.
class TRunReport {
public:
    explicit TRunReport(TBatchUnZip& zip) : progress_(STUBZIP_ISATTY(STUBZIP_FILENO(stderr)) != 0) {
        ui_.MessageRule = [this](const std::string& text, const std::string& caption, TMsgButtons buttons) {
            Say("stubzip: " + (caption.empty() ? std::string() : caption + ": ") + text);
            return buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::OK;
        };
        zip.UI = &ui_;
        // Between blocks the run looks for an interrupt.
        zip.DoProcessMessages = true;
        zip.OnBadCRC = [this](TBatchUnZip& z, int32_t calc, int32_t stored, int index) {
            Fail(z, index,
                 "CRC-32 mismatch (" + Hex8(static_cast<uint32_t>(calc), true) + ", expected " +
                     Hex8(static_cast<uint32_t>(stored), true) + ")");
        };
        zip.OnSkippingFile = [this](TBatchUnZip& z, TSkipReason reason, const std::string& name, int index, bool&) {
            if (reason == srNoOverwrite) {
                ++kept_;
                Say("stubzip: " + DisplayName(z, index) + ": kept existing " + HostPath(name));
            } else if (reason == srCreateError) {
                Fail(z, index, "cannot create " + HostPath(name));
            } else if (reason == srUnknownMethod) {
                Fail(z, index, UnsupportedMethodText(z.Entry(index).CompressionMethod));
            } else if (reason == srBadPassword && z.ZipPassword.empty()) {
                Fail(z, index, "a password is required (give it with -p)");
            } else {
                Fail(z, index, SkipText(reason));
            }
        };
        // A link is never made or followed; the user learns what became of it.
        zip.OnEndUnZip = [this](TBatchUnZip& z, int index, const std::string& fileName) {
            if (!fileName.empty() && z.Entry(index).IsSymbolicLink())
                Say("stubzip: " + DisplayName(z, index) +
                    ": warning: a symbolic link, extracted as a file that holds its target");
        };
        // Nobody is asked for a missing part of a split archive: the run
        // ends naming the part it needed.
        zip.OnGetNextDisk = [this](TBatchUnZip& z, int disk, std::string& name) {
            TBatchUnZip::DefaultGetNextDisk(z, disk, name);
            if (name.empty()) missingPart_ = "part " + std::to_string(disk) + " of the split archive is needed";
        };
        // The catalogue stays usable: a warning alone fails nothing.
        zip.OnCatalogueWarning = [this](TBatchUnZip&, const std::string& text) {
            Say("stubzip: warning: " + text);
        };
        if (progress_)
            zip.OnTotalPercentDone = [this](TBatchUnZip&, int percent) { ShowProgress(percent); };
    }

    int Failed() const { return failed_; }
    // Set when a part of a split archive was needed and not found.
    const std::string& MissingPart() const { return missingPart_; }
    int Kept() const { return kept_; }

    void Say(const std::string& line) {
        ClearProgress();
        Put(stderr, line + "\n");
    }
    void ClearProgress() {
        if (!shown_) return;
        Put(stderr, "\r" + std::string(kProgressWidth + 8, ' ') + "\r");
        shown_ = false;
    }

private:
    void Fail(TBatchUnZip& z, int index, const std::string& reason) {
        ++failed_;
        Say("stubzip: " + DisplayName(z, index) + ": " + reason);
    }
    void ShowProgress(int percent) {
        if (percent == lastPercent_ && shown_) return;
        lastPercent_ = percent;
        const int filled = percent * kProgressWidth / 100;
        const std::string number = std::to_string(percent);
        Put(stderr, "\r[" + std::string(static_cast<size_t>(filled), '#') +
                        std::string(static_cast<size_t>(kProgressWidth - filled), ' ') + "] " +
                        std::string(3 - std::min<size_t>(3, number.size()), ' ') + number + "%");
        std::fflush(stderr);
        shown_ = true;
    }

    TInterruptibleUI ui_;
    bool progress_;
    bool shown_ = false;
    int lastPercent_ = -1;
    int failed_ = 0;
    int kept_ = 0;
    std::string missingPart_;
};

struct TArguments {
    std::vector<std::string> positional;
    std::string password;
    bool keepExisting = false;
    bool valid = true;
};

TArguments ParseArguments(int argc, char** argv, bool allowKeep) {
    TArguments args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-p" && i + 1 < argc) args.password = argv[++i];
        else if (arg == "-n" && allowKeep) args.keepExisting = true;
        else if (arg.size() > 1 && arg[0] == '-') args.valid = false;
        else args.positional.push_back(arg);
    }
    return args;
}

// Runs the extractor; says why the archive could not be read, if so.
int RunGuarded(TBatchUnZip& zip, TRunReport& report, const std::string& archive, int (*run)(TBatchUnZip&),
               int& done) {
    try {
        zip.ReadCatalogue();
        done = run(zip);
    } catch (const EInterrupted& e) {
        report.Say("stubzip: " + archive + ": " + e.what());
        return InterruptExitStatus();
    } catch (const EUserCanceled& e) {
        report.Say("stubzip: " + archive + ": " + (report.MissingPart().empty() ? e.what() : report.MissingPart()));
        return kExitArchiveFailed;
    } catch (const std::exception&) {
        report.Say("stubzip: " + archive + ": " + ArchiveFailureText());
        return kExitArchiveFailed;
    }
    report.ClearProgress();
    return report.Failed() == 0 ? kExitOk : kExitMemberFailed;
}

}  // namespace

int RunExtract(int argc, char** argv) {
    const TArguments args = ParseArguments(argc, argv, true);
    if (!args.valid || args.positional.size() < 2) {
        std::fputs("usage: stubzip extract ARCHIVE DESTDIR [-p PASSWORD] [-n] [PATTERN...]\n", stderr);
        return kExitArchiveFailed;
    }
    TBatchUnZip zip;
    TRunReport report(zip);
    zip.SetZipName(ArgumentPath(args.positional[0]));
    zip.SetDestDir(ArgumentPath(args.positional[1]));
    zip.ZipPassword = args.password;
    zip.RecreateDirs = true;
    zip.OverwriteMode = args.keepExisting ? Never : Always;
    // A second run over the same folder replaces what the first one made
    // read-only, as unzip -o does.
    zip.ReplaceReadOnly = true;
    zip.FilesList.assign(args.positional.begin() + 2, args.positional.end());
    // Patterns are written as list prints the names, with forward slashes;
    // the catalogue keeps backslashes.
    for (std::string& pattern : zip.FilesList)
        for (char& c : pattern)
            if (c == '/') c = '\\';
    zip.DoAll = zip.FilesList.empty();
    int selected = 0;
    zip.OnStartUnZipInfo = [&](TBatchUnZip&, int numFiles, int64_t, bool&) { selected = numFiles; };
    int done = 0;
    const int status =
        RunGuarded(zip, report, args.positional[0], [](TBatchUnZip& z) { return z.UnZipFiles(); }, done);
    if (status != kExitArchiveFailed)
        Put(stdout, std::to_string(done) + " of " + std::to_string(selected) + " entries extracted, " +
                        std::to_string(report.Failed()) + " failed" +
                        (report.Kept() ? ", " + std::to_string(report.Kept()) + " kept" : "") + "\n");
    // Patterns that select nothing are an error, as with unzip.
    if (status == kExitOk && !zip.DoAll && selected == 0) {
        report.Say("stubzip: " + args.positional[0] + ": no entry matches the patterns");
        return kExitNothingSelected;
    }
    return status;
}

int RunTest(int argc, char** argv) {
    const TArguments args = ParseArguments(argc, argv, false);
    if (!args.valid || args.positional.size() != 1) {
        std::fputs("usage: stubzip test ARCHIVE [-p PASSWORD]\n", stderr);
        return kExitArchiveFailed;
    }
    TBatchUnZip zip;
    TRunReport report(zip);
    zip.SetZipName(ArgumentPath(args.positional[0]));
    zip.ZipPassword = args.password;
    // Folder entries take part, so that one that carries data is caught.
    zip.RecreateDirs = true;
    // Folder entries are checked, but nothing of them is decoded: the
    // summary counts the entries with data.
    int selected = 0;
    zip.OnStartUnZipInfo = [&](TBatchUnZip& z, int numFiles, int64_t, bool&) {
        selected = numFiles;
        for (int i = 0; i < z.EntryCount(); ++i)
            if (z.Entry(i).IsFolder()) --selected;
    };
    int done = 0;
    const int status = RunGuarded(
        zip, report, args.positional[0],
        [](TBatchUnZip& z) {
            TDiscardStream sink;
            return z.UnZipToMemory(&sink, "*");
        },
        done);
    if (status != kExitArchiveFailed)
        Put(stdout, std::to_string(done) + " of " + std::to_string(selected) + " entries tested OK, " +
                        std::to_string(report.Failed()) + " failed\n");
    return status;
}
