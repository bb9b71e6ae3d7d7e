// Runs the installer's main window on the headless toolkit against an
// installer-like file: some stub bytes with a ZIP archive appended, its
// members encrypted with the archive password, written to a scratch folder
// that stands for the executable's folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/build_settings.h"
#include "app/main_form.h"
#include "platform/files.h"
#include "platform/toolkit/headless/headless_toolkit.h"
#include "support/zip_builder.h"

// A stored member encrypted with the archive password.
inline ZipMember Sealed(const std::string& name, const Bytes& data) {
    ZipMember member = StoredMember(name, data);
    member.password = ArchivePassword();
    return member;
}
inline ZipMember Sealed(const std::string& name, const std::string& text) { return Sealed(name, ToBytes(text)); }

// An archive of sealed members, as the packaging tool makes them.
inline Bytes ArchiveOf(const std::vector<ZipMember>& members) {
    ZipBuilder builder;
    for (const ZipMember& member : members) builder.Add(member);
    return builder.Build();
}

// Ten control lines: drive, folder, shortcut fields, message, switch.
inline std::string DefaultControl() {
    return "Sample\r\nc:\\\r\nSample\\\r\napp.ico\r\nbin\\app.exe\r\nbin\\app.exe\r\nSMDT\r\nSample\r\nWelcome\r\n1\r\n";
}

// Forty lines of agreement.
inline std::string LongAgreement(int lines = 40) {
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "Clause " + std::to_string(i) + "\r\n";
    return text;
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseFolder("installer");
        host_.Drives = {"a: ", "c: [system]", "d: [data]"};
        host_.Resources[{"JPEG", "FORMBACK"}] = HeadlessJpeg(584, 386);
    }

    // A fresh folder for the executable, so each case of a table starts clean.
    void UseFolder(const std::string& name) {
        dir_ = ScratchDir(name);
        exe_ = dir_ + "\\setup.exe";
        host_.ExecutablePath = exe_;
    }

    // The four control members; the media archive holds the given members.
    std::vector<ZipMember> Package(const std::string& control, const std::vector<ZipMember>& media = {}) {
        return {Sealed("control.dat", control), Sealed("eula.txt", LongAgreement()),
                Sealed("qrvi.zip", ArchiveOf(media))};
    }

    // Writes the stub's bytes followed by the archive as the executable.
    void WriteInstaller(const std::vector<ZipMember>& members) {
        ZipBuilder builder;
        builder.Prefix(stub_);
        for (const ZipMember& member : members) builder.Add(member);
        WriteWholeFile(exe_, builder.Build());
    }

    // Creates the application and its main window, which runs start-up.
    TForm1& Start() {
        app_ = std::make_unique<TApplication>(host_);
        app_->Title = ApplicationTitle();
        form_ = &app_->CreateForm<TForm1>();
        return *form_;
    }

    std::string Beside(const std::string& name) const { return dir_ + "\\" + name; }
    // A file in the installer's working folder below the temporary folder;
    // empty while there is none.
    std::string Work(const std::string& name) const { return form_ ? form_->WorkFile(name) : std::string(); }

    std::vector<std::string> DialogTexts() const { return host_.DialogTexts(); }

    THeadlessToolkit host_;
    std::unique_ptr<TApplication> app_;
    TForm1* form_ = nullptr;
    std::string dir_;
    std::string exe_;
    Bytes stub_ = ToBytes(std::string(1024, 'S'));  // what comes before the archive
};

// The installation run: the destination below the scratch folder, reached
// through drive z, and "Accept" pressed as a user would.
class InstallationRunTest : public InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        // Drive z stands for the root of the scratch folder's path, natively
        // and under Wine alike.
        host_.Drives.push_back("z: [scratch]");
    }

    // The destination below the scratch folder, as control line 2 names it.
    std::string FolderLine(const std::string& name) {
        std::string rest = ScratchDir(name);
        if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);
        rest.erase(0, rest.find_first_not_of('\\'));
        return rest + "\\";
    }
    std::string Destination(const std::string& name) { return "z:\\" + FolderLine(name); }

    // Control lines 0 to 9 with the destination below the scratch folder;
    // each line can be replaced, and the list cut short.
    std::string Control(const std::string& folder, std::vector<std::pair<int, std::string>> changes = {},
                        int lineCount = 10) {
        std::vector<std::string> lines = {"Sample",         "Z:\\",          FolderLine(folder),
                                          "app.ico",        "bin\\app.exe",  "none",
                                          "SMDT",           "Sample Tools",  "Welcome",
                                          "1"};
        for (const auto& [index, text] : changes) lines[static_cast<size_t>(index)] = text;
        std::string text;
        for (int i = 0; i < lineCount; ++i) text += lines[static_cast<size_t>(i)] + "\r\n";
        return text;
    }

    std::vector<ZipMember> Members(const std::string& control, const std::vector<ZipMember>& payload,
                                   const std::vector<ZipMember>& media = {}) {
        std::vector<ZipMember> members = Package(control, media);
        members.insert(members.end(), payload.begin(), payload.end());
        return members;
    }

    // Steps the agreement to its end and presses "Accept", as a user would.
    void Accept(TForm1& form) {
        EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
        for (int i = 0; i < 25; ++i) form.ScrollBar1.Scroll(TScrollCode::LineDown);
        EXPECT_TRUE(form.SpeedButton1.Enabled());
        form.SpeedButton1.Click();
    }

    TForm1& StartAndAccept(const std::vector<ZipMember>& members) {
        WriteInstaller(members);
        TForm1& form = Start();
        Accept(form);
        return form;
    }

    std::vector<std::string> LinkFiles() const {
        std::vector<std::string> files;
        for (const TSavedLink& saved : host_.SavedLinks) files.push_back(saved.File);
        return files;
    }
};

