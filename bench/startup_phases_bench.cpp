// Where start-up's time goes on a packed installer, phase by phase, on the
// installer's own code without a window: the integrity check, opening the
// archive and reading its catalogue, taking the control members out (in
// memory), and the whole start-up of the main window on the headless host
// (which runs all of these, writes qrvi.zip and tmp beside the installer and
// reads the media archive). The Windows build runs it under Wine, where each
// file read is a call into Wine. Best of TURNS, wall-clock time; the first
// turn warms the file cache.
//   startup_phases_bench INSTALLER [TURNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/build_settings.h"
#include "app/main_form.h"
#include "archive/catalogue/decode_member.h"
#include "archive/catalogue/zip_archive.h"
#include "archive/format/integrity_record.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/toolkit/headless/headless_toolkit.h"

namespace {

double BestSeconds(int turns, const std::function<void()>& phase) {
    double best = 1e30;
    for (int turn = 0; turn < turns; ++turn) {
        const auto start = std::chrono::steady_clock::now();
        phase();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void Report(const char* phase, double seconds) { std::printf("%-44s %9.1f ms\n", phase, seconds * 1e3); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: startup_phases_bench INSTALLER [TURNS]\n", stderr);
        return 2;
    }
    const std::string installer = FromHostPath(argv[1]);
    const int turns = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 5;

    Report("integrity check (CheckIntegrity)", BestSeconds(turns, [&] {
               TFileStream file(installer, kArchiveOpenMode);
               if (CheckIntegrity(file) != TIntegrity::Intact) {
                   std::fputs("startup_phases_bench: the installer is not intact\n", stderr);
                   std::exit(1);
               }
           }));
    size_t entries = 0;
    Report("open and catalogue (TZipArchive)", BestSeconds(turns, [&] {
               TZipArchive archive(installer, kArchiveOpenMode);
               archive.LoadCatalogue();
               entries = archive.Count();
           }));
    Report("the control members into memory", BestSeconds(turns, [&] {
               TZipArchive archive(installer, kArchiveOpenMode);
               archive.LoadCatalogue();
               archive.StreamExtractHook = UnzipHelper;
               archive.Password = ArchivePassword();
               for (const char* name : {"qrvi.zip", "eula.txt", "control.dat", "formback.jpg"}) {
                   TMemoryStream member;
                   archive.ExtractMemberToStream(name, &member);
               }
           }));
    Report("the main window's whole start-up (headless)", BestSeconds(turns, [&] {
               THeadlessToolkit host;
               host.ExecutablePath = installer;
               host.Resources[{"JPEG", "FORMBACK"}] = HeadlessJpeg(584, 386);
               TApplication application(host);
               application.Title = ApplicationTitle();
               application.CreateForm<TForm1>();
               if (!host.Dialogs.empty()) {
                   std::fprintf(stderr, "startup_phases_bench: start-up said \"%s\"\n", host.Dialogs[0].Text.c_str());
                   std::exit(1);
               }
           }));
    std::printf("(%zu entries, best of %d)\n", entries, turns);
    return 0;
}
