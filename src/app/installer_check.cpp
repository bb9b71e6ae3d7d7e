// The integrity check at start-up: before the window shows or anything is
// written, the archive attached to the executable is checked against the
// record the packer wrote. A damaged installer says so and ends; one without
// a record (an older packer, a hand-made archive) starts as it always did.
#include <exception>

#include "app/main_form.h"
#include "archive/format/integrity_record.h"
#include "platform/file_stream.h"
#include "platform/toolkit/toolkit_host.h"

bool TForm1::InstallerDamaged() {
    TIntegrity integrity = TIntegrity::NoRecord;
    try {
        TFileStream file(Application().ExeName(), kArchiveOpenMode);
        integrity = CheckIntegrity(file);
    } catch (const std::exception&) {
        // An executable that can't be read has no archive for start-up either;
        // the no-archive path reports it.
        return false;
    }
    if (integrity != TIntegrity::Damaged) return false;
    ReportDamagedInstaller();
    return true;
}

void TForm1::ReportDamagedInstaller() {
    Application().ShowError("This installer is damaged. Please download it again.");
    Application().Terminate();
}
