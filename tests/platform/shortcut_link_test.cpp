// The shortcut writer on the headless host: the hot key's and show command's
// read-back and raw values, what a written shortcut holds, and the special
// folders.
#include <gtest/gtest.h>

#include "platform/toolkit/headless/headless_toolkit.h"
#include "platform/toolkit/shortcut_link.h"

namespace {

// The link is declared last because it is built on the form, which comes from the application,
// which needs the host; they are destroyed in the opposite order.
class ShortcutLinkTest : public ::testing::Test {
protected:
    THeadlessToolkit host;
    TApplication application{host};
    TForm& form = application.CreateForm<TForm>("Form1");
    TShortcutLink link{form};
};

// Only the first character counts, in upper case. The saved key is the raw one with 0x0600 added:
// 'q' becomes 'Q', 0x51, and is saved as 0x0651. Empty text, a blank and a tab all read back as a
// blank, raw 32, and the shortcut then gets no hot key, 0.
TEST_F(ShortcutLinkTest, HotKeyReadBack) {
    const struct {
        const char* written;
        const char* read;
        uint16_t raw;
        uint16_t saved;  // the hot key the shortcut gets
    } cases[] = {
        {"q", "Q", 'Q', 0x0600 | 'Q'},
        {"ab", "A", 'A', 0x0600 | 'A'},
        {"7", "7", '7', 0x0600 | '7'},
        {"", " ", 32, 0},
        {" ", " ", 32, 0},
        {"\t", " ", 32, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("written \"") + c.written + "\"");
        link.SetHotKey(c.written);
        // HotKey() is called before the raw value is checked, since reading it can itself change
        // that value, as the next test shows.
        EXPECT_EQ(link.HotKey(), c.read);
        EXPECT_EQ(link.RawHotKey(), c.raw);
        host.SavedLinks.clear();
        link.WriteShortcut();
        ASSERT_EQ(host.SavedLinks.size(), 1u);
        EXPECT_EQ(host.SavedLinks[0].Link.HotKey, c.saved);
    }
}

// The getter has a side effect: the raw value is 0 until the first HotKey() call, which stores the
// blank it returns. Swapping these lines would change what they see.
TEST_F(ShortcutLinkTest, HotKeyNeverWrittenReadsAsABlankFromThenOn) {
    EXPECT_EQ(link.RawHotKey(), 0);
    EXPECT_EQ(link.HotKey(), " ");
    EXPECT_EQ(link.RawHotKey(), 32);
}

// A raw value of 0, never written, reads as normal although writing normal stores 9. The normal
// row comes last on purpose: its 9 is what the check after the loop expects to find unchanged.
TEST_F(ShortcutLinkTest, ShowCmdReadBack) {
    EXPECT_EQ(link.RawShowCmd(), 0);
    EXPECT_EQ(link.ShowCmd(), scShowNormal);
    const struct {
        TShowCmd written;
        int32_t raw;
    } cases[] = {{scShowMaximized, 3}, {scShowMinimized, 7}, {scShowNormal, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.written));
        link.SetShowCmd(c.written);
        EXPECT_EQ(link.RawShowCmd(), c.raw);
        EXPECT_EQ(link.ShowCmd(), c.written);
    }
    // A value outside the enumeration changes nothing.
    link.SetShowCmd(static_cast<TShowCmd>(5));
    EXPECT_EQ(link.RawShowCmd(), 9);
}

TEST_F(ShortcutLinkTest, WriteShortcutHandsOnTheProperties) {
    link.ShortcutFile = "C:\\Users\\user\\Desktop\\Tool.lnk";
    link.Target = "c:\\Tool\\bin\\tool.exe";
    link.WorkingDir = "c:\\Tool\\bin";
    link.Description = "Tool";
    link.Arguments = "/quiet";
    link.IconLocation = "c:\\Tool\\tool.ico";
    link.IconNumber = 2;
    link.SetShowCmd(scShowMinimized);
    link.WriteShortcut();
    ASSERT_EQ(host.SavedLinks.size(), 1u);
    // The 7 is the raw value of the minimized show command set above, and the 0 after it is the
    // hot key, which was never written.
    EXPECT_EQ(host.SavedLinks[0],
              (TSavedLink{"C:\\Users\\user\\Desktop\\Tool.lnk",
                          {"c:\\Tool\\bin\\tool.exe", "c:\\Tool\\bin", "/quiet", "Tool", 7, 0, "c:\\Tool\\tool.ico", 2}}));

    // From here the host turns every shortcut down, and the writer has to report that as its own
    // error type; any other exception would escape the catch and fail the test.
    host.RefuseLinks = true;
    try {
        link.WriteShortcut();
        FAIL() << "no error";
    } catch (const EShortcutError& error) {
        EXPECT_STREQ(error.what(), "Unable to create .lnk file");
    }
}

TEST_F(ShortcutLinkTest, SpecialFolders) {
    // The closing backslash is cut from a folder's path but kept for a drive's root: "D:" alone
    // would mean the current folder on that drive.
    host.SpecialFolders = {{kFolderDesktopDirectory, "C:\\Users\\user\\Desktop\\"}, {kFolderStartup, "D:\\"}};
    std::string path = "before";
    link.GetDesktopFolder(path);
    EXPECT_EQ(path, "C:\\Users\\user\\Desktop");
    link.GetStartupFolder(path);
    EXPECT_EQ(path, "D:\\");
    // Folders the shell can't resolve leave the variable as it was.
    link.GetProgramsFolder(path);
    EXPECT_EQ(path, "D:\\");
    link.GetStartMenuFolder(path);
    EXPECT_EQ(path, "D:\\");
}

}  // namespace
