// list: one line per member in central-directory order, tab-separated: name,
// uncompressed size, compressed size, method, CRC-32, E when encrypted.
// cat: a member's bytes on standard output, through the installer's hook.
#include "catalogue_commands.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "archive/format/archive_errors.h"
#include "archive/catalogue/decode_member.h"
#include "command_line.h"
#include "platform/files.h"

namespace {

// Opens and loads the archive, or says why not on standard error.
std::unique_ptr<TZipArchive> OpenArchive(const std::string& arg) {
    try {
        auto archive = std::make_unique<TZipArchive>(ArgumentPath(arg), kArchiveOpenMode);
        archive->LoadCatalogue();
        return archive;
    } catch (const std::exception&) {
        // ArchiveFailureText rethrows the exception in flight to choose its wording, so it has to
        // be called inside this handler. The null return tells the caller that the reason has
        // already been printed.
        Put(stderr, "stubzip: " + arg + ": " + ArchiveFailureText() + "\n");
        return nullptr;
    }
}

// Writes what a member yields straight to standard output.
class TStdoutStream : public TStream {
public:
    // The stream is only a sink, so a read reports end of data at once.
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        // A short write, as on a full disk, comes back as a smaller count, and the position
        // advances only by what stdout took.
        const size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), stdout);
        position_ += static_cast<int64_t>(n);
        return static_cast<int32_t>(n);
    }
    // Standard output may be a pipe, so nothing moves: offset and origin are ignored and the
    // answer is the number of bytes written so far.
    int64_t Seek(int64_t, TSeekOrigin) override { return position_; }

private:
    int64_t position_ = 0;
};

}  // namespace

int RunList(int argc, char** argv) {
    if (argc != 1) {
        std::fputs("usage: stubzip list ARCHIVE\n", stderr);
        return kExitArchiveFailed;
    }
    const auto archive = OpenArchive(argv[0]);
    if (!archive) return kExitArchiveFailed;
    for (size_t i = 0; i < archive->Count(); ++i) {
        const TZipItem& item = archive->ZipItem(i);
        Put(stdout, item.Name() + "\t" + std::to_string(item.UncompressedSize()) + "\t" +
                        std::to_string(item.CompressedSize()) + "\t" + std::to_string(item.Method()) + "\t" +
                        Hex8(item.Crc32(), false) + "\t" + (item.Encrypted() ? "E" : "-") + "\n");
    }
    return kExitOk;
}

int RunCat(int argc, char** argv) {
    std::string password;
    std::string args[2];
    int positional = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc) password = argv[++i];
        else if (positional < 2) args[positional++] = argv[i];
        else positional = 3;
    }
    if (positional != 2) {
        std::fputs("usage: stubzip cat ARCHIVE NAME [-p PASSWORD]\n", stderr);
        return kExitArchiveFailed;
    }
    const auto archive = OpenArchive(args[0]);
    if (!archive) return kExitArchiveFailed;
    // Looking the name up first gives an unknown member its own message and status 1, before
    // anything goes to standard output.
    if (archive->IndexOfName(args[1]) < 0) {
        Put(stderr, "stubzip: " + args[1] + ": no such member\n");
        return kExitMemberFailed;
    }
#ifdef _WIN32
    // In text mode the Windows C runtime would write each 0x0A byte as 0x0D 0x0A and corrupt
    // binary members, so the switch comes before the first write.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    archive->Password = password;
    // The hook notes the message of a failure; ItemFailed only gets its class
    // and code.
    std::string message;
    archive->StreamExtractHook = [&message](TZipArchive& a, TZipItem& item, TStream* target) {
        try {
            UnzipHelper(a, item, target);
        } catch (const std::exception& e) {
            message = e.what();
            // Rethrown unchanged, so that the archive code still sees the failure after its text
            // is noted.
            throw;
        }
    };
    bool failed = false;
    archive->ItemFailed = [&](TArchive&, TArchiveItem& item, uint8_t, uint8_t errorClass, int errorCode) {
        failed = true;
        // The message is still empty when the failure arose outside the hook; the text then comes
        // from the error code.
        if (message.empty()) message = ArchiveErrorMessage(errorCode);
        Put(stderr, "stubzip: " + item.Name() + ": failed (class " + std::to_string(errorClass) + ", code " +
                        std::to_string(errorCode) + ")" + (message.empty() ? "" : ": " + message) + "\n");
    };
    TStdoutStream out;
    try {
        archive->ExtractMemberToStream(args[1], &out);
    } catch (const std::exception& e) {
        Put(stderr, std::string("stubzip: ") + e.what() + "\n");
        return kExitArchiveFailed;
    }
    std::fflush(stdout);
    // Bytes written before a failure cannot be taken back from standard output, so status 1 is
    // what tells a script that the output is not whole.
    return failed ? kExitMemberFailed : kExitOk;
}
