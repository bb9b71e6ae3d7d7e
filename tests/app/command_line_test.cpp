// The installer's command line: the switches deployment tools give it.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tables of command lines go through ParseCommandLine, and each row is compared field by field
// with the result. The first test covers installing, where a row may expect an error; the second
// covers /uninstall, where each row must parse without one.
struct TRow {
    std::string Line;
    bool Silent;
    std::string Destination;
    std::string LogFile;
    bool Help;
    bool Error;
};

// A refused line still carries what was read from it: "/S /silent" gives Silent along with the
// error, while "/s" gives the error alone.
TEST(CommandLineTest, ReadsTheSwitchesAsDeploymentToolsGiveThem) {
    // Blanks inside the /D= folder stay and those at its end go. As the folder takes the rest of
    // the line, "/D=C:\Apps /S" reads "C:\Apps /S" as the folder, Silent stays false, and the line
    // is refused for lacking /S before it.
    const std::vector<TRow> rows = {
        {"", false, "", "", false, false},
        {"   ", false, "", "", false, false},
        {"/S", true, "", "", false, false},
        {"  /S  ", true, "", "", false, false},
        // /D= comes last and takes the rest of the line, blanks and all.
        {"/S /D=C:\\Apps\\My Tools", true, "C:\\Apps\\My Tools", "", false, false},
        {"/S /D=C:\\Apps\\My Tools  ", true, "C:\\Apps\\My Tools", "", false, false},
        {"/S /D=C:\\a /LOG=x.log", true, "C:\\a /LOG=x.log", "", false, false},
        {"/S /LOG=C:\\logs\\setup.log /D=D:\\Tools", true, "D:\\Tools", "C:\\logs\\setup.log", false, false},
        {"/LOG=\"C:\\My Logs\\setup.log\" /S", true, "", "C:\\My Logs\\setup.log", false, false},
        {"\"/LOG=C:\\My Logs\\setup.log\"", false, "", "C:\\My Logs\\setup.log", false, false},
        {"/LOG=setup.log", false, "", "setup.log", false, false},
        {"/?", false, "", "", true, false},
        {"/S /?", true, "", "", true, false},
        // Refused: the switches are capitals, /D= needs /S before it and a
        // folder, /LOG= a name; anything else is unknown.
        {"/s", false, "", "", false, true},
        {"/S /d=C:\\x", true, "", "", false, true},
        {"/D=C:\\Apps /S", false, "C:\\Apps /S", "", false, true},
        {"/D=C:\\Apps", false, "C:\\Apps", "", false, true},
        {"/S /D=", true, "", "", false, true},
        {"/S /D=   ", true, "", "", false, true},
        {"/LOG=", false, "", "", false, true},
        {"/S /silent", true, "", "", false, true},
        {"--help", false, "", "", false, true},
        {"setup", false, "", "", false, true},
    };
    for (const TRow& row : rows) {
        // The added quotes make the empty and the all-blank line visible in a failure message.
        SCOPED_TRACE("\"" + row.Line + "\"");
        const TCommandLine line = ParseCommandLine(row.Line);
        EXPECT_EQ(line.Silent, row.Silent);
        EXPECT_EQ(line.Destination, row.Destination);
        EXPECT_EQ(line.LogFile, row.LogFile);
        EXPECT_EQ(line.Help, row.Help);
        // Only the presence of an error is compared; its wording is free to change and is printed
        // when the check fails.
        EXPECT_EQ(!line.Error.empty(), row.Error) << line.Error;
        EXPECT_FALSE(line.Uninstall.Given);
    }
}

// Unlike /S, the uninstall switch is taken in small letters or capitals. The folder comes back
// ending in one backslash: "C:\Program Files\Sample" gains it, "c:\Sample\" keeps its own, and no
// folder stays empty.
TEST(CommandLineTest, ReadsTheUninstallersSwitchesBeforeItsFolder) {
    const struct {
        std::string Line;
        bool Silent;
        std::string LogFile;
        std::string Folder;
    } rows[] = {
        {"/uninstall", false, "", ""},
        {"/UNINSTALL", false, "", ""},
        {"/uninstall /S", true, "", ""},
        {"/uninstall /LOG=u.log /S", true, "u.log", ""},
        // The hand-over to the uninstaller's copy, attended and not.
        {"/uninstall \"C:\\Program Files\\Sample\"", false, "", "C:\\Program Files\\Sample\\"},
        {"/uninstall /S \"C:\\Program Files\\Sample\"", true, "", "C:\\Program Files\\Sample\\"},
        {"/uninstall /S c:\\Sample\\", true, "", "c:\\Sample\\"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Line);
        const TCommandLine line = ParseCommandLine(row.Line);
        EXPECT_TRUE(line.Uninstall.Given);
        EXPECT_EQ(line.Silent, row.Silent);
        EXPECT_EQ(line.LogFile, row.LogFile);
        EXPECT_EQ(line.Uninstall.Folder, row.Folder);
        EXPECT_TRUE(line.Error.empty()) << line.Error;
    }
}

}  // namespace
