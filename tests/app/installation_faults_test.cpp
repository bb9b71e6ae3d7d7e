// The installation run when something goes wrong: a payload member that
// does not land, a drive without room, a cancel, and a run that dies
// half-way. Whatever happens, the run either installs every member or
// leaves the destination as it found it.
#include <filesystem>
#include <map>

#ifndef _WIN32
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

#include "app/installer_fixture.h"
#include "app/uninstaller.h"

namespace {

constexpr const char* kFailureCaption = "File Not Installed";
constexpr const char* kCancelQuestion = "Cancel the installation?";

// Every file below a folder with its bytes, and every folder, relative.
std::map<std::string, std::string> TreeOf(const std::string& folder) {
    std::map<std::string, std::string> tree;
    const std::filesystem::path root = HostPath(folder);
    if (!std::filesystem::exists(root)) return tree;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(item.path(), root).generic_string();
        if (item.is_directory()) {
            tree[name + "/"] = "";
        } else {
            const Bytes bytes = ReadWholeFile(FromHostPath(item.path().string()));
            tree[name] = std::string(bytes.begin(), bytes.end());
        }
    }
    return tree;
}

// A stored member that is not encrypted, so that its CRC-32 is checked as such.
ZipMember Plain(const std::string& name, const std::string& text) { return StoredMember(name, ToBytes(text)); }

int32_t DateOf(const std::string& path) {
    const FileHandle handle = FileOpen(path, fmOpenRead | fmShareDenyNone);
    const int32_t date = FileGetDate(handle);
    FileClose(handle);
    return date;
}

void SetDate(const std::string& path, int32_t date) {
    const FileHandle handle = FileOpen(path, fmOpenWrite);
    FileSetDate(handle, date);
    FileClose(handle);
}

constexpr int32_t kOldDate = 0x4A214C20;  // 2017-01-01 09:33:00

}  // namespace

class InstallationFaultTest : public InstallationRunTest {
protected:
    // Answers the failure box with idRetry after fixing the cause (fix), or
    // with Cancel and then Yes; counts the failure boxes.
    void AnswerFailures(std::function<bool()> fix) {
        host_.DialogRule = [this, fix](const TDialog& dialog) {
            if (dialog.Caption == kFailureCaption) {
                ++failures_;
                if (fix && fix()) return idRetry;
                return idCancel;
            }
            if (dialog.Text == kCancelQuestion) return idYes;
            return idOK;
        };
    }
    void Fresh(const std::string& name) {
        std::filesystem::remove_all(HostPath(ScratchDir(name)));
        UseFolder(name + "-exe");
        host_.Dialogs.clear();
        failures_ = 0;
    }
    int failures_ = 0;
};

// Each kind of member that can't be installed stops the normal ending with a
// box naming the file and the reason; Retry after the cause is gone
// completes the run, Cancel leaves nothing behind.
TEST_F(InstallationFaultTest, AMemberThatDoesNotLandStopsTheRun) {
    struct TCase {
        const char* name;
        ZipMember member;
        std::string reason;            // the box's reason line
        std::function<void(const std::string& destination)> cause;
        std::function<void(const std::string& destination)> mend;  // nothing: Retry can't help
    };
    std::vector<TCase> cases = {
        {"create refused", Sealed("sub\\b.txt", "b"),
         "The file can't be created there (a folder of that name, or a protected file, is in the way).",
         [](const std::string& d) { ForceDirectories(d + "sub\\b.txt\\inside"); },
         [](const std::string& d) {
             RemoveFolder(d + "sub\\b.txt\\inside");
             RemoveFolder(d + "sub\\b.txt");
         }},
        {"CRC mismatch", [] {
             ZipMember member = Plain("b.txt", "b");
             member.crc ^= 0x00FF0000;
             return member;
         }(),
         "Its data is damaged: it fails its CRC-32 check.", nullptr, nullptr},
        {"wrong password", [] {
             ZipMember member = StoredMember("b.txt", ToBytes("b"));
             member.password = "not the package's";
             return member;
         }(),
         "The package's password does not open this file, or its data is damaged.", nullptr, nullptr},
        {"refused name", Sealed("..\\b.txt", "b"),
         "Its name would place it outside the destination folder, or names a device.", nullptr, nullptr},
        {"unsupported method", [] {
             ZipMember member = Plain("b.txt", "b");
             member.method = 99;
             return member;
         }(),
         "It is compressed with a method this installer can't decode.", nullptr, nullptr},
    };
#ifndef _WIN32
    // A write refused part-way through the file, as on a full disk: the
    // process may not write files beyond 64 KiB while the limit stands.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    auto limit = [before](rlim_t bytes) {
        rlimit now = before;
        now.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &now);
    };
    std::signal(SIGXFSZ, SIG_IGN);
    cases.push_back({"write refused mid-file", Sealed("b.txt", std::string(200000, 'w')),
                     std::string(std::strerror(EFBIG)) + ".",
                     [limit](const std::string&) { limit(65536); },
                     [limit](const std::string&) { limit(RLIM_INFINITY); }});
#endif
    for (const TCase& c : cases) {
        for (const bool retried : {false, true}) {
            if (retried && !c.mend) continue;
            SCOPED_TRACE(std::string(c.name) + (retried ? ", retried" : ", cancelled"));
            const std::string folder = std::string("fault ") + c.name;
            Fresh(folder);
            const std::string destination = Destination(folder);
            WriteInstaller(Members(Control(folder, {{9, "0"}}), {Sealed("a.txt", "a"), c.member}));
            std::filesystem::create_directories(HostPath(ScratchDir(folder)));
            AnswerFailures([&, retried] {
                if (!retried) return false;
                c.mend(destination);
                return true;
            });
            if (c.cause) c.cause(destination);
            const auto caused = TreeOf(destination);
            TForm1& form = Start();
            Accept(form);
            const auto after = TreeOf(destination);
            // Mended at once: a write limit must not outlive its case.
            if (c.mend) c.mend(destination);

            EXPECT_GE(host_.Dialogs.size(), 2u);
            if (host_.Dialogs.size() < 2) continue;
            const TDialog& box = host_.Dialogs[0];
            EXPECT_EQ(box.Caption, kFailureCaption);
            EXPECT_EQ(box.Flags, mbRetryCancel | mbIconError);
            EXPECT_EQ(box.Text.rfind("This file could not be installed:\n", 0), 0u) << box.Text;
            EXPECT_NE(box.Text.find("b.txt\n\n" + c.reason + "\n\n"), std::string::npos) << box.Text;
            EXPECT_EQ(failures_, 1);
            EXPECT_TRUE(app_->Terminated());
            if (retried) {
                EXPECT_EQ(host_.Dialogs.back().Text, "Product installed here: " + destination);
                EXPECT_TRUE(FileExists(destination + "a.txt"));
                EXPECT_TRUE(FileExists(destination + c.member.name));
            } else {
                EXPECT_EQ(DialogTexts(), (std::vector<std::string>{box.Text, kCancelQuestion}));
                EXPECT_EQ(after, caused);
                EXPECT_TRUE(host_.UninstallEntries.empty());
            }
        }
    }
}

// The files a cancelled run replaced come back byte for byte, with their
// time stamp and attributes, read-only ones too.
TEST_F(InstallationFaultTest, RollbackRestoresAReplacedReadOnlyFile) {
    Fresh("restore");
    const std::string destination = Destination("restore");
    ForceDirectories(destination + "docs");
    WriteWholeFile(destination + "docs\\kept.txt", ToBytes("the user's own bytes"));
    SetDate(destination + "docs\\kept.txt", kOldDate);
    FileSetAttr(destination + "docs\\kept.txt", faReadOnly | faArchive);
    // The second member can't be created: a folder is in its way.
    ForceDirectories(destination + "blocked\\inside");
    const auto before = TreeOf(destination);
    AnswerFailures(nullptr);
    WriteInstaller(Members(Control("restore"), {Sealed("docs\\kept.txt", "the package's bytes"),
                                                Sealed("blocked", "b")}));
    Accept(Start());

    // A destination two levels below anything there: both levels go again.
    host_.Dialogs.clear();
    UseFolder("restore-new");
    WriteInstaller(Members(Control("restore", {{2, FolderLine("restore") + "new\\deeper\\"}}),
                           {Sealed("a.txt", "a"), Sealed("..\\b.txt", "b")}));
    Accept(Start());
    EXPECT_EQ(failures_, 2);
    EXPECT_EQ(TreeOf(destination), before);
    EXPECT_EQ(DateOf(destination + "docs\\kept.txt"), kOldDate);
    EXPECT_EQ(FileGetAttr(destination + "docs\\kept.txt") & faReadOnly, static_cast<int32_t>(faReadOnly));
    FileSetAttr(destination + "docs\\kept.txt", faArchive);
}

// A cancel confirmed between two files leaves exactly the tree the run
// found; a cancel not confirmed goes on to the end.
TEST_F(InstallationFaultTest, CancelBetweenTwoFiles) {
    for (const bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed ? "Yes" : "No");
        const std::string folder = confirmed ? "between" : "between-no";
        Fresh(folder);
        const std::string destination = Destination(folder);
        ForceDirectories(destination + "user");
        WriteWholeFile(destination + "user\\notes.txt", ToBytes("mine"));
        WriteWholeFile(destination + "b.bin", ToBytes("old b"));
        const auto before = TreeOf(destination);
        WriteInstaller(Members(Control(folder), {Sealed("a.bin", std::string(70000, 'a')),
                                                 Sealed("b.bin", std::string(70000, 'b')),
                                                 Sealed("deep\\c.bin", "c")}));
        TForm1& form = Start();
        bool clicked = false;
        host_.DialogRule = [&](const TDialog& dialog) {
            return dialog.Text == kCancelQuestion ? (confirmed ? idYes : idNo) : idOK;
        };
        host_.BatchUi.MessagesRule = [&] {
            // a.bin has landed and b.bin is kept aside: the run stands between them.
            if (clicked || !FileExists(destination + "b.bin.~kept")) return;
            clicked = true;
            form.SpeedButton2.Click();
        };
        Accept(form);
        host_.BatchUi.MessagesRule = nullptr;
        EXPECT_TRUE(clicked);
        EXPECT_EQ(DialogTexts().front(), kCancelQuestion);
        if (confirmed) {
            EXPECT_EQ(DialogTexts().size(), 1u);
            EXPECT_EQ(TreeOf(destination), before);
            EXPECT_TRUE(app_->Terminated());
            EXPECT_TRUE(host_.SavedLinks.empty());
        } else {
            EXPECT_EQ(DialogTexts().back(), "Product installed here: " + destination);
            EXPECT_EQ(ReadWholeFile(destination + "b.bin"), ToBytes(std::string(70000, 'b')));
            EXPECT_FALSE(FileExists(destination + "b.bin.~kept"));
            EXPECT_EQ(ReadWholeFile(destination + kInstallLogName).size() > 0, true);
        }
    }
}

// Messages are dispatched while the archive's directory is read, before
// anything is written: leaving then asks nothing and writes nothing.
TEST_F(InstallationFaultTest, LeavingWhileTheDirectoryIsReadWritesNothing) {
    Fresh("leave-early");
    const std::string destination = Destination("leave-early");
    WriteInstaller(Members(Control("leave-early"), {Sealed("a.bin", "a"), Sealed("deep\\b.bin", "b")}));
    const auto before = TreeOf(destination);
    TForm1& form = Start();
    bool clickedBeforeWriting = false;
    host_.BatchUi.MessagesRule = [&] {
        if (clickedBeforeWriting || TreeOf(destination) != before) return;
        clickedBeforeWriting = true;
        form.SpeedButton2.Click();
    };
    Accept(form);
    host_.BatchUi.MessagesRule = nullptr;
    EXPECT_TRUE(clickedBeforeWriting);
    EXPECT_TRUE(app_->Terminated());
    EXPECT_TRUE(DialogTexts().empty());
    EXPECT_EQ(TreeOf(destination), before);
}

// The payload's real size is checked against the drive's free space before
// anything is written; the user can then pick another drive.
TEST_F(InstallationFaultTest, TooLittleRoomWritesNothing) {
    Fresh("room");
    const std::string destination = Destination("room") + "product\\";
    host_.FreeSpace = (2u << 20) + 100000;
    WriteInstaller(Members(Control("room", {{2, FolderLine("room") + "product\\"}}),
                           {Sealed("a.bin", std::string(150000, 'a'))}));
    TForm1& form = Start();
    Accept(form);
    ASSERT_EQ(host_.Dialogs.size(), 1u);
    EXPECT_EQ(host_.Dialogs[0].Caption, "Not Enough Space");
    EXPECT_NE(host_.Dialogs[0].Text.find("it needs 2.1 MB and 2.1 MB is free"), std::string::npos)
        << host_.Dialogs[0].Text;
    EXPECT_FALSE(DirectoryExists(destination));
    EXPECT_FALSE(app_->Terminated());
    EXPECT_TRUE(form.SpeedButton1.Enabled());
    EXPECT_TRUE(form.drv.Enabled());

    host_.FreeSpace = 8u << 20;
    form.SpeedButton1.Click();
    EXPECT_EQ(DialogTexts().back(), "Product installed here: " + destination);
}

// A run that dies half-way leaves uninstall.exe and a log that lists what
// landed so far; the uninstaller then removes it and puts the kept files back.
TEST_F(InstallationFaultTest, AKilledRunCanBeRemoved) {
#ifdef _WIN32
    // Windows won't copy the log while the run holds it open; the
    // end-to-end case "rollback" kills a real run instead.
    GTEST_SKIP();
#endif
    Fresh("killed");
    Fresh("killed-copy");
    const std::string destination = Destination("killed");
    const std::string copy = Destination("killed-copy");
    ForceDirectories(destination);
    WriteWholeFile(destination + "b.bin", ToBytes("old b"));
    FileSetAttr(destination + "b.bin", faReadOnly | faArchive);
    const auto before = TreeOf(destination);
    WriteInstaller(Members(Control("killed"), {Sealed("a\\a.bin", std::string(70000, 'a')),
                                                  Sealed("b.bin", std::string(70000, 'b')),
                                                  Sealed("c.bin", std::string(70000, 'c'))}));
    // The moment the process would die: b.bin half written. The folder as it
    // stands then is what a killed run leaves.
    bool taken = false;
    host_.BatchUi.MessagesRule = [&] {
        if (taken || !FileExists(destination + "b.bin.~kept")) return;
        taken = true;
        // File by file: Windows refuses to copy the file being written,
        // which a killed run leaves part-written or not at all.
        std::error_code ignored;
        std::filesystem::copy(HostPath(destination), HostPath(copy), std::filesystem::copy_options::recursive,
                              ignored);
        for (const auto& item : std::filesystem::recursive_directory_iterator(HostPath(destination))) {
            const auto target = std::filesystem::path(HostPath(copy)) /
                                std::filesystem::relative(item.path(), HostPath(destination));
            if (item.is_directory()) std::filesystem::create_directories(target, ignored);
            else std::filesystem::copy_file(item.path(), target, std::filesystem::copy_options::skip_existing, ignored);
        }
    };
    Accept(Start());
    host_.BatchUi.MessagesRule = nullptr;
    ASSERT_TRUE(taken);
    EXPECT_TRUE(FileExists(copy + "a\\a.bin"));
    EXPECT_FALSE(FileExists(copy + "c.bin"));

    host_.Dialogs.clear();
    TApplication uninstaller(host_);
    RunUninstaller(uninstaller, ReadUninstallCommand("/uninstall \"" + copy.substr(0, copy.size() - 1) + "\""));
    EXPECT_EQ(TreeOf(copy), before);
    EXPECT_EQ(FileGetAttr(copy + "b.bin") & faReadOnly, static_cast<int32_t>(faReadOnly));
    FileSetAttr(copy + "b.bin", faArchive);
    FileSetAttr(destination + "b.bin", faArchive);
}
