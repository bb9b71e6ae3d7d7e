// The uninstaller on the headless toolkit: what the installation run leaves
// for it (uninstall.exe and the product's entry), the start that asks and
// hands over to its copy, the copy that removes and reports, and a log
// edited to reach outside the product's places.
#include <cstdlib>
#include <filesystem>

#include "app/bare_program.h"
#include "app/installer_fixture.h"
#include "app/command_line.h"
#include "app/uninstaller.h"
#include "platform/toolkit/observed_host.h"

namespace {

void Put(Bytes& bytes, size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The smallest program image the copy takes: a DOS header, a PE header, an
// optional header with 16 directories and one section of 0x200 bytes at
// 0x200. The certificate entry points where certificateAt says.
Bytes ProgramImage(uint32_t certificateAt = 0) {
    Bytes image(0x400, 0);
    Put(image, 0, 0x5A4D, 2);
    Put(image, 0x3C, 0x40, 4);
    Put(image, 0x40, 0x4550, 4);
    Put(image, 0x44, 0x14C, 2);
    Put(image, 0x46, 1, 2);
    Put(image, 0x54, 224, 2);
    const size_t optional = 0x58;
    Put(image, optional, 0x10B, 2);
    Put(image, optional + 92, 16, 4);
    Put(image, optional + 96 + 32, certificateAt, 4);
    Put(image, optional + 96 + 36, certificateAt ? 0x100 : 0, 4);
    const size_t section = optional + 224;
    Put(image, section + 16, 0x200, 4);
    Put(image, section + 20, 0x200, 4);
    for (size_t i = 0x200; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
    return image;
}

Bytes Joined(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::optional<std::string> Text(const std::vector<TRegistryValue>& values, const std::string& name) {
    for (const TRegistryValue& value : values)
        if (value.Name == name && !value.Number) return value.Text;
    return std::nullopt;
}

std::optional<uint32_t> Number(const std::vector<TRegistryValue>& values, const std::string& name) {
    for (const TRegistryValue& value : values)
        if (value.Name == name) return value.Number;
    return std::nullopt;
}

}  // namespace

TEST(BareProgramTest, KeepsTheImageAndDropsWhatFollows) {
    const Bytes image = ProgramImage();
    const Bytes signedImage = ProgramImage(0x500);
    Bytes signedCleared = signedImage;
    Put(signedCleared, 0x58 + 96 + 32, 0, 4);
    Put(signedCleared, 0x58 + 96 + 36, 0, 4);
    struct Row {
        const char* What;
        Bytes File;
        std::optional<Bytes> Expected;  // nothing: refused
    };
    const Row rows[] = {
        {"bare program", image, image},
        {"program and archive", Joined(image, ToBytes("PK\3\4 the archive")), image},
        {"signed installer", Joined(signedImage, Bytes(0x200, 'A')), signedCleared},
        {"no program", ToBytes(std::string(0x400, 'S')), std::nullopt},
        {"cut within the image", Bytes(image.begin(), image.begin() + 0x300), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        TMemoryStream file;
        file.WriteBuffer(row.File.data(), static_cast<int32_t>(row.File.size()));
        if (row.Expected) {
            EXPECT_EQ(BareProgramImage(file), *row.Expected);
        } else {
            EXPECT_ANY_THROW(BareProgramImage(file));
        }
    }
}

TEST(UninstallCommandTest, OnlyTheUninstallSwitchIsRead) {
    const std::vector<std::tuple<std::string, bool, std::string>> rows = {
        {"", false, ""},
        {"/s", false, ""},
        {"/uninstaller", false, ""},
        {"/uninstall", true, ""},
        {"  /UNINSTALL  ", true, ""},
        {"/uninstall \"C:\\Program Files\\Sample\"", true, "C:\\Program Files\\Sample\\"},
        {"/uninstall c:\\Sample\\", true, "c:\\Sample\\"},
    };
    for (const auto& [line, given, folder] : rows) {
        SCOPED_TRACE(line);
        const TUninstallCommand command = ReadUninstallCommand(line);
        EXPECT_EQ(command.Given, given);
        EXPECT_EQ(command.Folder, folder);
    }
}

class UninstallerTest : public InstallationRunTest {
protected:
    void SetUp() override {
        InstallationRunTest::SetUp();
        stub_ = ProgramImage();
#ifndef _WIN32
        setenv("TMPDIR", HostPath(ScratchDir("uninstall-temp")).c_str(), 1);
#endif
        host_.DialogRule = [this](const TDialog& dialog) { return dialog.Flags & mbYesNo ? answer_ : idOK; };
    }

    // Installs the payload into a destination the run creates, with control
    // line 0 as given.
    std::string Install(const std::string& folder, const std::vector<ZipMember>& payload,
                        const std::string& name = "Sample") {
        std::filesystem::remove_all(HostPath(ScratchDir(folder)));
        UseFolder(folder + "-setup");
        host_.Dialogs.clear();
        StartAndAccept(Members(Control(folder, {{0, name}, {2, FolderLine(folder) + "product\\"}}), payload));
        return Destination(folder) + "product\\";
    }

    // Runs the program as the uninstaller with the command line.
    void RunAs(const std::string& exe, const std::string& commandLine) {
        host_.ExecutablePath = exe;
        host_.Dialogs.clear();
        TApplication application(host_);
        RunUninstaller(application, ReadUninstallCommand(commandLine));
    }

    int answer_ = idYes;
};

TEST_F(UninstallerTest, InstallationRunRegistersTheProduct) {
    const std::string destination = Install("registered", {Sealed("readme.txt", "new")});
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Product installed here: " + destination});
    EXPECT_EQ(ReadWholeFile(destination + kUninstallerName), stub_) << "the program without its archive";

    ASSERT_EQ(host_.UninstallEntries.size(), 1u);
    const auto& [key, values] = *host_.UninstallEntries.begin();
    EXPECT_EQ(Text(values, "DisplayName"), "Sample");
    EXPECT_EQ(Text(values, "InstallLocation"), destination);
    EXPECT_EQ(Text(values, "UninstallString"), "\"" + destination + "uninstall.exe\" /uninstall");
    EXPECT_EQ(Text(values, "QuietUninstallString"), "\"" + destination + "uninstall.exe\" /uninstall /S");
    const std::string date = Text(values, "InstallDate").value_or("");
    EXPECT_TRUE(date.size() == 8 && date.find_first_not_of("0123456789") == std::string::npos) << date;
    EXPECT_EQ(Text(values, "DisplayVersion"), std::nullopt) << "a stub whose version slot is empty";
    EXPECT_EQ(Text(values, "DisplayIcon"), destination + "app.ico");
    EXPECT_EQ(Text(values, "Publisher"), SiteName());
    EXPECT_EQ(Number(values, "EstimatedSize"), 2u) << "1 KiB of uninstaller and some bytes, rounded up";
    EXPECT_EQ(Number(values, "NoModify"), 1u);
    EXPECT_EQ(Number(values, "NoRepair"), 1u);
    const Bytes log = ReadWholeFile(destination + kInstallLogName);
    EXPECT_TRUE(std::string(log.begin(), log.end()).ends_with("\r\nregistered " + key + "\r\n"));

    // Without a name on line 0 the entry is named after the site.
    host_.UninstallEntries.clear();
    Install("registered", {Sealed("readme.txt", "new")}, "");
    ASSERT_EQ(host_.UninstallEntries.size(), 1u);
    EXPECT_EQ(Text(host_.UninstallEntries.begin()->second, "DisplayName"), SiteName());
}

// With a file the user added to the product's folder and without.
TEST_F(UninstallerTest, RemovesWhatTheRunCreatedAndKeepsTheUsersFiles) {
    for (const bool userFile : {true, false}) {
        SCOPED_TRACE(userFile ? "with a file of the user's" : "without");
        const std::string destination = Install(
            "removed", {Sealed("readme.txt", "new"), Sealed("docs\\guide.txt", "new"), Sealed("bin\\deep\\app.exe", "new")});
        if (userFile) WriteWholeFile(destination + "docs\\notes.txt", ToBytes("the user's"));

        RunAs(destination + kUninstallerName, "/uninstall");
        ASSERT_EQ(host_.Dialogs.size(), 1u);
        EXPECT_EQ(host_.Dialogs[0].Text, "Remove Sample from " + destination + "?");
        ASSERT_FALSE(host_.ShellCalls.empty());
        const TShellCall handOver = host_.ShellCalls.back();
        // In a new folder of its own below the temporary folder, never in the
        // temporary folder itself, where others may have put DLLs.
        const std::string own = FolderOf(handOver.File);
        EXPECT_TRUE(own.starts_with(TemporaryFolder() + "uninstall-")) << handOver.File;
        EXPECT_EQ(own.size(), TemporaryFolder().size() + std::string("uninstall-").size() + 16) << handOver.File;
        EXPECT_EQ(handOver.File, own + "\\uninstall.exe");
        EXPECT_EQ(handOver.Directory, own + "\\");
        EXPECT_EQ(handOver.Parameters, "/uninstall \"" + destination.substr(0, destination.size() - 1) + "\"");
        EXPECT_EQ(ReadWholeFile(handOver.File), stub_);
        EXPECT_TRUE(FileExists(destination + "readme.txt")) << "the first start removes nothing";

        RunAs(handOver.File, handOver.Parameters);
        EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Sample has been removed."});
        for (const char* gone : {"readme.txt", "docs\\guide.txt", "bin\\deep\\app.exe", "eula.txt", "uninstall.exe",
                                 "uninstall.log"})
            EXPECT_FALSE(FileExists(destination + gone)) << gone;
        EXPECT_FALSE(DirectoryExists(destination + "bin"));
        EXPECT_TRUE(host_.UninstallEntries.empty());
        EXPECT_EQ(FileExists(destination + "docs\\notes.txt"), userFile);
        EXPECT_EQ(DirectoryExists(destination), userFile) << "a folder the run made goes once empty";
    }
}

// Names beyond ASCII: the product's name, which control line 0 gives in the
// ANSI code page, is registered and shown in UTF-8, and the files the run
// wrote under Unicode names go with the rest.
TEST_F(UninstallerTest, NamesBeyondAsciiAreRegisteredAndRemoved) {
    ZipMember flagged = Sealed("Stra\xC3\x9F" "e\\\xE6\x97\xA5\xE6\x9C\xAC.txt", "new");  // Straße\日本.txt
    flagged.flags = kFlagUtf8Names;
    const std::string destination =
        Install("unicode-removed", {flagged, Sealed("Gr\x94\xE1" "e.txt", "new")}, "Caf\xE9");
    ASSERT_EQ(host_.UninstallEntries.size(), 1u);
    EXPECT_EQ(Text(host_.UninstallEntries.begin()->second, "DisplayName"), "Caf\xC3\xA9");
    EXPECT_TRUE(FileExists(destination + "Gr\xC3\xB6\xC3\x9F" "e.txt"));

    RunAs(destination + kUninstallerName, "/uninstall");
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Remove Caf\xC3\xA9 from " + destination + "?"});
    ASSERT_FALSE(host_.ShellCalls.empty());
    const TShellCall handOver = host_.ShellCalls.back();
    RunAs(handOver.File, handOver.Parameters);
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Caf\xC3\xA9 has been removed."});
    EXPECT_FALSE(DirectoryExists(destination));
}

// Installed again over itself, with other files: the uninstaller still
// removes both runs' files and the folder the first run made.
TEST_F(UninstallerTest, ReinstalledProductGoesWhole) {
    const std::string destination = Install("again", {Sealed("first.txt", "1"), Sealed("old\\a.txt", "1")});
    UseFolder("again-setup-2");
    host_.Dialogs.clear();
    StartAndAccept(Members(Control("again", {{2, FolderLine("again") + "product\\"}}), {Sealed("second.txt", "2")}));
    const Bytes log = ReadWholeFile(destination + kInstallLogName);
    EXPECT_TRUE(std::string(log.begin(), log.end())
                    .starts_with("destination\r\nfolder old\r\nfile uninstall.exe\r\nfile eula.txt\r\nfile first.txt\r\n"
                                 "file old\\a.txt\r\nfile second.txt\r\n"))
        << std::string(log.begin(), log.end());

    RunAs(TemporaryFolder() + "uninstall.exe", "/uninstall \"" + destination + "\"");
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Sample has been removed."});
    EXPECT_FALSE(DirectoryExists(destination));
}

// The entry's size is the bytes of every file the log lists: those this run
// wrote, and those of the earlier run still there; a file gone since is
// neither listed nor counted.
TEST_F(UninstallerTest, ReinstalledProductsSizeCountsWhatIsThere) {
    const std::string destination =
        Install("sized", {Sealed("first.txt", std::string(3000, 'a')), Sealed("gone.txt", std::string(2000, 'b'))});
    std::filesystem::remove(HostPath(destination + "gone.txt"));
    UseFolder("sized-setup-2");
    host_.Dialogs.clear();
    host_.UninstallEntries.clear();
    StartAndAccept(Members(Control("sized", {{2, FolderLine("sized") + "product\\"}}),
                           {Sealed("second.txt", std::string(5000, 'c'))}));
    const Bytes log = ReadWholeFile(destination + kInstallLogName);
    const std::string text(log.begin(), log.end());
    EXPECT_EQ(text.find("gone.txt"), std::string::npos) << text;
    uint64_t listed = 0;
    for (size_t at = text.find("file "); at != std::string::npos; at = text.find("\r\nfile ", at + 1)) {
        const size_t start = text.find("file ", at) + 5;
        listed += ReadWholeFile(destination + text.substr(start, text.find('\r', start) - start)).size();
    }
    EXPECT_NE(text.find("file second.txt"), std::string::npos) << text;
    EXPECT_GT(listed, 8000u + stub_.size());
    ASSERT_EQ(host_.UninstallEntries.size(), 1u);
    EXPECT_EQ(Number(host_.UninstallEntries.begin()->second, "EstimatedSize"), (listed + 1023) / 1024) << text;
}

// "/uninstall /S": nothing is shown; the first start removes the product
// itself, so that its exit code tells the outcome, and leaves its own file
// and the log to its copy, started unattended too.
TEST_F(UninstallerTest, UnattendedRemovalShowsNothingAndTellsItsOutcome) {
    const std::string destination =
        Install("quiet-removed", {Sealed("readme.txt", "new"), Sealed("docs\\guide.txt", "new")});
    std::vector<std::string> told;
    TUnattendedHost unattended(host_, [&told](const TDialog& dialog, int) { told.push_back(dialog.Text); });
    auto runUnattended = [&](const std::string& exe, const std::string& commandLine) {
        host_.ExecutablePath = exe;
        host_.Dialogs.clear();
        TApplication application(unattended);
        return RunUninstaller(application, ParseCommandLine(commandLine).Uninstall, true);
    };

    EXPECT_EQ(runUnattended(destination + kUninstallerName, "/uninstall /S"), kExitDone);
    EXPECT_FALSE(FileExists(destination + "readme.txt"));
    EXPECT_TRUE(host_.UninstallEntries.empty());
    EXPECT_TRUE(FileExists(destination + kUninstallerName));
    ASSERT_FALSE(host_.ShellCalls.empty());
    const TShellCall handOver = host_.ShellCalls.back();
    EXPECT_EQ(handOver.Parameters, "/uninstall /S \"" + destination.substr(0, destination.size() - 1) + "\"");

    EXPECT_EQ(runUnattended(handOver.File, handOver.Parameters), kExitDone);
    EXPECT_FALSE(DirectoryExists(destination));
    EXPECT_EQ(host_.Dialogs, std::vector<TDialog>{});
    EXPECT_EQ(told, (std::vector<std::string>{"Remove Sample from " + destination + "?", "Sample has been removed.",
                                              destination + " has been removed."}));

    // Nothing to remove: refused.
    EXPECT_EQ(runUnattended(destination + kUninstallerName, "/uninstall /S"), kExitRefused);
}

TEST_F(UninstallerTest, AnsweringNoRemovesNothing) {
    const std::string destination = Install("kept", {Sealed("readme.txt", "new")});
    answer_ = 7;  // "No"
    const size_t shellCalls = host_.ShellCalls.size();
    RunAs(destination + kUninstallerName, "/uninstall");
    EXPECT_EQ(host_.ShellCalls.size(), shellCalls);
    EXPECT_TRUE(FileExists(destination + "readme.txt"));
    EXPECT_EQ(host_.UninstallEntries.size(), 1u);
}

// A log edited by hand: lines reaching outside the folder, and another
// product's entry, are reported and not followed.
TEST_F(UninstallerTest, EditedLogIsNotFollowedOutside) {
    std::filesystem::remove_all(HostPath(ScratchDir("edited")));
    const std::string parent = Destination("edited");
    const std::string folder = parent + "product\\";
    ForceDirectories(folder);
    WriteWholeFile(parent + "outside.txt", ToBytes("not the product's"));
    WriteWholeFile(folder + "readme.txt", ToBytes("the product's"));
    WriteWholeFile(folder + kInstallLogName,
                   ToBytes("file readme.txt\r\nfile ..\\outside.txt\r\nregistered Other\r\n"));
    host_.UninstallEntries["Other"] = {{"InstallLocation", "c:\\Other\\", {}}};

    RunAs(TemporaryFolder() + "uninstall.exe", "/uninstall \"" + folder + "\"");
    EXPECT_FALSE(FileExists(folder + "readme.txt"));
    EXPECT_TRUE(FileExists(parent + "outside.txt"));
    EXPECT_EQ(host_.UninstallEntries.count("Other"), 1u);
    ASSERT_EQ(host_.Dialogs.size(), 1u);
    EXPECT_EQ(host_.Dialogs[0].Text, folder +
                                         " has been removed.\n\nThese lines of uninstall.log point outside the "
                                         "product's places and were not followed:\nfile ..\\outside.txt\n"
                                         "registered Other");
    EXPECT_EQ(host_.Dialogs[0].Flags, mbOK | mbIconWarning);
}

// Links in the product's folder, made after the run (by another user, in a
// folder below C:\ anyone may write to): the uninstaller removes a link
// itself and nothing behind it, an empty folder a link points to included.
// The end-to-end cases make links under Wine; here they are symbolic links
// of the host.
#ifndef _WIN32
TEST_F(UninstallerTest, LinksInTheProductFolderAreNotFollowed) {
    const std::string destination = Install(
        "linked", {Sealed("readme.txt", "new"), Sealed("docs\\guide.txt", "new"), Sealed("data\\settings.ini", "new")});
    const std::string outside = ScratchDir("linked-outside");
    const std::string empty = ScratchDir("linked-empty");
    WriteWholeFile(outside + "\\guide.txt", ToBytes("the user's"));
    for (const char* linked : {"docs", "data"}) std::filesystem::remove_all(HostPath(destination + linked));
    std::filesystem::create_directory_symlink(HostPath(outside), HostPath(destination + "docs"));
    std::filesystem::create_directory_symlink(HostPath(empty), HostPath(destination + "data"));

    RunAs(destination + kUninstallerName, "/uninstall");
    const TShellCall handOver = host_.ShellCalls.back();
    RunAs(handOver.File, handOver.Parameters);
    EXPECT_EQ(ReadWholeFile(outside + "\\guide.txt"), ToBytes("the user's"));
    EXPECT_TRUE(DirectoryExists(empty));
    EXPECT_FALSE(IsLink(destination + "docs"));
    EXPECT_FALSE(IsLink(destination + "data"));
    EXPECT_FALSE(FileExists(destination + "readme.txt"));
    ASSERT_EQ(host_.Dialogs.size(), 1u);
    EXPECT_NE(host_.Dialogs[0].Text.find("behind the link"), std::string::npos) << host_.Dialogs[0].Text;
}

// The product's folder reached another way (through a link to a folder above
// it, as through another drive letter or a junction): the uninstaller's
// folder and the entry's are the same, and the entry goes with the product.
TEST_F(UninstallerTest, TheEntryGoesWhenTheFolderIsReachedAnotherWay) {
    const std::string destination = Install("aliased", {Sealed("readme.txt", "new")});
    const std::string alias = ScratchDir("aliased-link") + "\\via";
    std::filesystem::remove(HostPath(alias));
    std::filesystem::create_directory_symlink(HostPath(Destination("aliased")), HostPath(alias));

    RunAs(alias + "\\product\\" + kUninstallerName, "/uninstall");
    const TShellCall handOver = host_.ShellCalls.back();
    RunAs(handOver.File, handOver.Parameters);
    EXPECT_FALSE(FileExists(destination + "readme.txt"));
    EXPECT_TRUE(host_.UninstallEntries.empty());
    ASSERT_EQ(host_.Dialogs.size(), 1u);
    EXPECT_EQ(host_.Dialogs[0].Flags, mbOK | mbIconInformation) << host_.Dialogs[0].Text;
}

// A link the run finds in the destination folder is not written through:
// the run stops with a message naming the file, and what the link points
// to keeps what it held.
TEST_F(UninstallerTest, InstallerRefusesToWriteThroughALink) {
    const std::string destination = Destination("link-before") + "product\\";
    std::filesystem::remove_all(HostPath(ScratchDir("link-before")));
    const std::string outside = ScratchDir("link-before-outside");
    WriteWholeFile(outside + "\\guide.txt", ToBytes("the user's"));
    ForceDirectories(destination);
    std::filesystem::create_directory_symlink(HostPath(outside), HostPath(destination + "docs"));

    UseFolder("link-before-setup");
    host_.Dialogs.clear();
    StartAndAccept(Members(Control("link-before", {{2, FolderLine("link-before") + "product\\"}}),
                           {Sealed("docs\\guide.txt", "new"), Sealed("readme.txt", "new")}));
    EXPECT_EQ(ReadWholeFile(outside + "\\guide.txt"), ToBytes("the user's"));
    ASSERT_EQ(host_.Dialogs.size(), 1u);
    EXPECT_EQ(host_.Dialogs[0].Kind, TDialogKind::Exception);
    EXPECT_NE(host_.Dialogs[0].Text.find(destination + "docs\\guide.txt is not written"), std::string::npos)
        << host_.Dialogs[0].Text;
}
#endif

// An install log belongs to the product whose entry names it: a second
// product is not installed over it; the same product installs again
// (ReinstalledProductGoesWhole).
TEST_F(UninstallerTest, AnotherProductsLogIsNotTakenOver) {
    const std::string destination = Install("shared", {Sealed("first.txt", "1")}, "First");
    ASSERT_EQ(host_.UninstallEntries.size(), 1u);

    UseFolder("shared-setup-2");
    host_.Dialogs.clear();
    StartAndAccept(Members(Control("shared", {{0, "Second"}, {2, FolderLine("shared") + "product\\"}}),
                           {Sealed("second.txt", "2")}));
    ASSERT_EQ(host_.Dialogs.size(), 1u);
    EXPECT_EQ(host_.Dialogs[0].Kind, TDialogKind::Error);
    EXPECT_NE(host_.Dialogs[0].Text.find("another product, First"), std::string::npos) << host_.Dialogs[0].Text;
    EXPECT_FALSE(FileExists(destination + "second.txt"));
    EXPECT_EQ(host_.UninstallEntries.size(), 1u);
}
