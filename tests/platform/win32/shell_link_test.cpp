// The shortcut writer on the Win32 host, under Wine in the tests: shortcut
// files read back through the shell's own link object, a folder that does
// not exist, and the user's special folders.
#include <gtest/gtest.h>

#include "platform/toolkit/win32/toolkit_windows.h"

#include <objbase.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/little_endian.h"
#include "platform/toolkit/shortcut_link.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/win32/toolkit_win32.h"
#include "support/test_support.h"

namespace {

// What a shortcut file holds, as the shell reads it back (the show command
// from the file itself).
struct TReadLink {
    std::string Path, WorkingDirectory, Arguments, Description, IconLocation;
    int IconIndex = -1;
    WORD HotKey = 0xFFFF;
    int ShowCmd = -1;
};

TReadLink ReadLink(const std::string& fileName) {
    TReadLink read;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return read;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        std::wstring wide(fileName.begin(), fileName.end());
        if (SUCCEEDED(persist->Load(wide.c_str(), STGM_READ))) {
            char text[MAX_PATH * 2] = {};
            // The raw path, not resolved against the file system.
            link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
            read.Path = text;
            link->GetWorkingDirectory(text, sizeof text);
            read.WorkingDirectory = text;
            link->GetArguments(text, sizeof text);
            read.Arguments = text;
            link->GetDescription(text, sizeof text);
            read.Description = text;
            link->GetIconLocation(text, sizeof text, &read.IconIndex);
            read.IconLocation = text;
            link->GetHotkey(&read.HotKey);
        }
        persist->Release();
    }
    link->Release();
    // Some link objects read every show command back as normal; the file's
    // header holds it at offset 0x3C.
    const Bytes file = ReadWholeFile(fileName);
    if (file.size() >= 0x40) read.ShowCmd = static_cast<int>(GetLE32(file.data() + 0x3C));
    return read;
}

class ShellLinkTest : public ::testing::Test {
protected:
    TWin32Host host;
    TApplication application{host};
    TForm& form = application.CreateForm<TForm>("Form1");
    TShortcutLink link{form};
};

TEST_F(ShellLinkTest, WrittenShortcutReadsBack) {
    const std::string dir = ScratchDir("links");
    WriteWholeFile(dir + "\\tool.exe", ToBytes("MZ"));
    const struct {
        const char* name;
        const char* hotKey;
        std::optional<TShowCmd> showCmd;
        WORD hotKeyRead;
        int showCmdRead;
    } cases[] = {
        {"q with Ctrl and Alt, minimised", "q", scShowMinimized, 0x0600 | 'Q', SW_SHOWMINNOACTIVE},
        {"no key, show command never written", "", std::nullopt, 0, 0},
        {"maximised", " ", scShowMaximized, 0, SW_SHOWMAXIMIZED},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new component each time: the raw fields start at 0.
        TShortcutLink fresh{form};
        fresh.Target = dir + "\\tool.exe";
        fresh.WorkingDir = dir;
        fresh.Description = "Quillon Tool";
        fresh.Arguments = "/quiet";
        fresh.IconLocation = dir + "\\tool.ico";
        fresh.IconNumber = static_cast<uint16_t>(n);
        fresh.SetHotKey(c.hotKey);
        if (c.showCmd) fresh.SetShowCmd(*c.showCmd);
        fresh.ShortcutFile = dir + "\\shortcut" + std::to_string(n) + ".lnk";
        fresh.WriteShortcut();
        ASSERT_TRUE(FileExists(fresh.ShortcutFile));

        const TReadLink read = ReadLink(fresh.ShortcutFile);
        EXPECT_STRCASEEQ(read.Path.c_str(), fresh.Target.c_str());
        EXPECT_STRCASEEQ(read.WorkingDirectory.c_str(), dir.c_str());
        EXPECT_EQ(read.Arguments, "/quiet");
        EXPECT_EQ(read.Description, "Quillon Tool");
        EXPECT_STRCASEEQ(read.IconLocation.c_str(), fresh.IconLocation.c_str());
        EXPECT_EQ(read.IconIndex, n);
        EXPECT_EQ(read.HotKey, c.hotKeyRead);
        EXPECT_EQ(read.ShowCmd, c.showCmdRead);
        ++n;
    }
}

TEST_F(ShellLinkTest, MissingFolderRaisesShortcutError) {
    link.Target = "c:\\windows\\notepad.exe";
    link.ShortcutFile = ScratchDir("missing") + "\\no such folder\\tool.lnk";
    EXPECT_THROW(link.WriteShortcut(), EShortcutError);
    EXPECT_FALSE(FileExists(link.ShortcutFile));
}

TEST_F(ShellLinkTest, SpecialFoldersAreFoldersWithoutTrailingBackslash) {
    using TGet = void (TShortcutLink::*)(std::string&);
    for (TGet get : {&TShortcutLink::GetDesktopFolder, &TShortcutLink::GetProgramsFolder,
                     &TShortcutLink::GetStartMenuFolder, &TShortcutLink::GetStartupFolder}) {
        std::string path;
        (link.*get)(path);
        ASSERT_FALSE(path.empty());
        EXPECT_NE(path.back(), '\\') << path;
        // The shell names them whether or not a prefix has made them yet.
        EXPECT_TRUE(ForceDirectories(path)) << path;
    }
}

}  // namespace
