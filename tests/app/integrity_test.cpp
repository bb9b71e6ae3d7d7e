// The integrity check at start-up: a damaged installer is reported before
// anything is written; an intact one, one without a record and a signed one
// start as always.
#include "app/installer_fixture.h"
#include "archive/format/crc32.h"
#include "archive/format/integrity_record.h"

namespace {

// Builds small installers in memory, with a record between stub and archive, and checks how they
// are judged. SealedInstaller makes the intact bytes; a test then hands them to CheckIntegrity
// through a memory stream, or writes them to exe_ and lets Start run the whole start-up. The file
// must be written before Start, since creating the main window is what reads it.
// ExpectStartsAsAlways describes a healthy start, while the damage table expects one error dialog,
// a terminated application and no control list.
constexpr size_t kStubSize = 64;
constexpr size_t kArchiveStart = kStubSize + kIntegrityRecordSize;

// Stub bytes, the record and the archive, sealed as the packer seals them.
Bytes SealedInstaller(const std::vector<ZipMember>& members, size_t stubSize = kStubSize) {
    const size_t archiveStart = stubSize + kIntegrityRecordSize;
    Bytes prefix = ToBytes(std::string(stubSize, 'S'));
    // The added bytes are zeros that hold the record's place, so the archive already lies at its
    // final offset when the builder runs.
    prefix.resize(archiveStart);
    ZipBuilder builder;
    builder.Prefix(prefix);
    for (const ZipMember& member : members) builder.Add(member);
    Bytes file = builder.Build();
    // Length and checksum can only be taken from the finished archive. Both start at archiveStart
    // and leave the record out, so copying it over the zeros afterwards does not change what it
    // describes.
    const auto record =
        IntegrityRecord(file.size() - archiveStart, Crc32Of(file.data() + archiveStart, file.size() - archiveStart));
    std::copy(record.begin(), record.end(), file.begin() + static_cast<std::ptrdiff_t>(stubSize));
    return file;
}

}  // namespace

class IntegrityTest : public InstallerTest {
protected:
    void ExpectStartsAsAlways(TForm1& form) {
        EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
        EXPECT_FALSE(app_->Terminated());
        // The list must exist before Count is called on it; a failed ASSERT leaves this helper
        // only, not the calling test.
        ASSERT_NE(form.ControlList(), nullptr);
        EXPECT_EQ(form.ControlList()->Count(), 10);
        EXPECT_TRUE(FileExists(Work("qrvi.zip")));
    }
};

TEST_F(IntegrityTest, IntactInstallerStartsAsAlways) {
    WriteWholeFile(exe_, SealedInstaller(Package(DefaultControl())));
    ExpectStartsAsAlways(Start());
}

// A code signature goes after the archive, which the record bounds.
TEST_F(IntegrityTest, SignedInstallerStartsAsAlways) {
    Bytes file = SealedInstaller(Package(DefaultControl()));
    TMemoryStream unsigned_;
    unsigned_.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
    EXPECT_EQ(CheckIntegrity(unsigned_), TIntegrity::Intact);
    // The filler stands for a signature: 3000 bytes that neither the recorded length nor the
    // checksum covers, so the answer must stay the same as before they were added.
    const Bytes certificate(3000, 0x30);
    file.insert(file.end(), certificate.begin(), certificate.end());
    TMemoryStream signed_;
    signed_.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
    EXPECT_EQ(CheckIntegrity(signed_), TIntegrity::Intact);
}

TEST_F(IntegrityTest, InstallerWithoutRecordStartsAsAlways) {
    WriteInstaller(Package(DefaultControl()));
    TMemoryStream file;
    const Bytes bytes = ReadWholeFile(exe_);
    file.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(CheckIntegrity(file), TIntegrity::NoRecord);
    ExpectStartsAsAlways(Start());
}

// The search reads the file in pieces; a record is found wherever it lies,
// across the seams of pieces of any power of two from 64 KiB to 1 MiB too.
TEST_F(IntegrityTest, RecordIsFoundAcrossTheSearchsPieces) {
    const std::vector<ZipMember> members = Package(DefaultControl());
    for (size_t seam = size_t{1} << 16; seam <= size_t{1} << 20; seam <<= 1) {
        // With 4 bytes before 65536 the record starts at 65532, and its eight-byte magic is split
        // in half by the seam. With 8 the magic ends exactly there, and with 12 the seam falls
        // behind it, within the record.
        for (size_t before : {size_t{1}, size_t{4}, size_t{7}, size_t{8}, size_t{12}, size_t{20}}) {
            SCOPED_TRACE("record " + std::to_string(before) + " bytes before " + std::to_string(seam));
            const Bytes file = SealedInstaller(members, seam - before);
            TMemoryStream stream;
            stream.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
            EXPECT_EQ(CheckIntegrity(stream), TIntegrity::Intact);
        }
    }
}

// The magic alone, as the stub's own data holds it, is no record.
TEST_F(IntegrityTest, MagicWithoutLocalHeaderIsNoRecord) {
    Bytes file = ToBytes(std::string(kStubSize, 'S'));
    const auto record = IntegrityRecord(100, 0);
    // Only the first eight bytes are inserted, so the length and checksum given above play no
    // part; more stub bytes follow where the rest of a record would be.
    file.insert(file.begin() + 10, record.begin(), record.begin() + 8);
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
    EXPECT_EQ(CheckIntegrity(stream), TIntegrity::NoRecord);
}

TEST_F(IntegrityTest, DamagedInstallerIsReportedBeforeAnythingIsWritten) {
    const Bytes intact = SealedInstaller(Package(DefaultControl()));
    const struct {
        const char* name;
        // Each function changes its own copy of the intact file. Offsets from kStubSize reach into
        // the record, those from kArchiveStart into the archive: the first member's data begins
        // after 30 header bytes and the 11 of its name, so adding 5 hits the sixth data byte.
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"cut at half its size", [](Bytes& b) { b.resize(b.size() / 2); }},
        {"cut by one byte", [](Bytes& b) { b.pop_back(); }},
        {"cut inside the record", [](Bytes& b) { b.resize(kStubSize + 12); }},
        {"cut right after the record", [](Bytes& b) { b.resize(kArchiveStart + 4); }},
        {"a flipped byte in the first member's data",
         [](Bytes& b) { b[kArchiveStart + 30 + std::string("control.dat").size() + 5] ^= 0x01; }},
        {"a flipped byte in the end record", [](Bytes& b) { b[b.size() - 10] ^= 0x80; }},
        {"a flipped byte in the recorded CRC", [](Bytes& b) { b[kStubSize + 17] ^= 0x04; }},
        {"a recorded length beyond the file", [](Bytes& b) { b[kStubSize + 12] = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(std::string("damaged-") + c.name);
        Bytes file = intact;
        c.damage(file);
        WriteWholeFile(exe_, file);
        TForm1& form = Start();
        ASSERT_EQ(host_.Dialogs.size(), 1u);
        EXPECT_EQ(host_.Dialogs[0], (TDialog{TDialogKind::Error, "This installer is damaged. Please download it again.",
                                             "Error", mbOK | mbIconError}));
        // host_ outlives the application of each case, so a dialog left here would break the count
        // of one in the next.
        host_.Dialogs.clear();
        EXPECT_TRUE(app_->Terminated());
        EXPECT_EQ(form.ControlList(), nullptr);
        EXPECT_FALSE(FileExists(Beside("qrvi.zip")));
        EXPECT_FALSE(DirectoryExists(Beside("tmp")));
        EXPECT_EQ(form.WorkFolder(), "");
    }
}
