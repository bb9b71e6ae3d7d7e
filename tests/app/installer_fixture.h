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
#include "platform/headless/headless_toolkit.h"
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

    // Writes stub bytes followed by the archive as the executable.
    void WriteInstaller(const std::vector<ZipMember>& members) {
        ZipBuilder builder;
        builder.Prefix(ToBytes(std::string(1024, 'S')));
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

    std::vector<std::string> DialogTexts() const { return host_.DialogTexts(); }

    THeadlessToolkit host_;
    std::unique_ptr<TApplication> app_;
    TForm1* form_ = nullptr;
    std::string dir_;
    std::string exe_;
};
