// Loads the catalogue of arbitrary bytes and extracts every member into
// memory, with and without a password. Archives open by file name, so each
// input goes through one scratch file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/catalogue/decode_member.h"
#include "platform/files.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = ScratchFile("catalogue_fuzz.zip");
    {
        std::FILE* f = std::fopen(HostPath(path).c_str(), "wb");
        if (f == nullptr) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        TZipArchive archive(path, kArchiveOpenMode);
        try {
            archive.LoadCatalogue();
        } catch (const std::exception&) {
            // Members read before a bad header stay and are extracted too.
        }
        archive.StreamExtractHook = UnzipHelper;
        archive.Password = size % 2 ? "secret" : "";
        archive.ItemFailed = [](TArchive&, TArchiveItem&, uint8_t, uint8_t, int) {};
        for (size_t i = 0; i < archive.Count() && i < 64; ++i) {
            TMemoryStream target;
            archive.ExtractMemberToStream(archive.Item(i)->Name(), &target);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
