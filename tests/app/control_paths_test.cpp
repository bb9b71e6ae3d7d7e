// The control lines that name paths: the shortcut's name is a single file
// name, and the icon, the target and the program to start stay inside the
// destination folder. The installer refuses such a package before it
// writes anything.
#include "app/control_paths.h"

#include "app/installer_fixture.h"

namespace {

// Ten control lines with shortcuts on; each line can be replaced.
TStringList ControlWith(std::vector<std::pair<int, std::string>> changes) {
    std::vector<std::string> lines = {"Sample", "c:\\",   "Quillon\\Sample\\", "app.ico", "bin\\app.exe",
                                      "none",   "SMDT", "Sample Tools",       "Welcome", "1"};
    // The index is not checked, so it must lie between 0 and 9. When an index occurs twice, the
    // later change wins.
    for (const auto& [index, text] : changes) lines[static_cast<size_t>(index)] = text;
    std::string text;
    // The last line gets its CRLF as well, so each of the ten texts is a complete line when
    // SetText splits them again.
    for (const std::string& line : lines) text += line + "\r\n";
    TStringList list;
    list.SetText(text);
    return list;
}

}  // namespace

TEST(ControlPathsTest, LinesNamingPathsAreConfined) {
    // One character more than the accepted name of 100 characters, so the two cases together pin
    // the limit from both sides.
    const std::string name101(101, 'n');
    const struct {
        const char* name;
        std::vector<std::pair<int, std::string>> changes;
        const char* defect;  // words the defect holds; empty: accepted
    } cases[] = {
        {"the usual lines", {}, ""},
        {"a program in a folder", {{5, " bin\\app.exe "}}, ""},
        {"a program that climbs out and back in", {{5, "bin\\..\\app.exe"}}, ""},
        {"a name with dots, blanks and letters beyond ASCII", {{7, "Sample Tools 1.0 – Größe"}}, ""},
        {"a 100-character name", {{7, std::string(100, 'n')}}, ""},
        {"lines switched off are not looked at", {{9, "0"}, {7, "..\\x"}, {3, "..\\..\\x.ico"}}, ""},
        {"lines that start with a backslash", {{2, "Quillon"}, {3, "\\app.ico"}, {4, "\\bin\\app.exe"}}, ""},
        {"blanks and dots Windows cuts off", {{3, " app.ico"}, {4, "bin.\\app.exe. "}}, ""},

        {"a name that climbs", {{7, "..\\Sample"}}, "line 8 (the shortcut's name)"},
        {"a name with a folder", {{7, "Programs/Sample"}}, "line 8 (the shortcut's name)"},
        {"a name with a drive", {{7, "c:Sample"}}, "line 8 (the shortcut's name)"},
        {"a device name", {{7, "CON"}}, "line 8 (the shortcut's name)"},
        {"a device name with an extension", {{7, "nul.txt"}}, "line 8 (the shortcut's name)"},
        {"a device name with a blank", {{7, "com1 "}}, "line 8 (the shortcut's name)"},
        {"dots only", {{7, ".."}}, "line 8 (the shortcut's name)"},
        {"a 101-character name", {{7, name101}}, "line 8 (the shortcut's name)"},
        {"a wildcard", {{7, "Sample*"}}, "line 8 (the shortcut's name)"},
        {"a program outside", {{5, "..\\..\\windows\\notepad.exe"}}, "line 6 (the program to start)"},
        {"a program with forward slashes", {{5, "../../windows/notepad.exe"}}, "line 6 (the program to start)"},
        {"a program that is the folder itself", {{5, "bin\\.."}}, "line 6 (the program to start)"},
        {"a program on another drive", {{5, "d:\\tool.exe"}}, "line 6 (the program to start)"},
        {"a program in a stream", {{5, "app.exe:hidden"}}, "line 6 (the program to start)"},
        {"a part of dots and blanks", {{5, ".. \\x.exe"}}, "line 6 (the program to start)"},
        {"three dots", {{5, "...\\x.exe"}}, "line 6 (the program to start)"},
        {"a program beside the folder", {{2, "Quillon"}, {3, "\\app.ico"}, {4, "\\app.exe"}, {5, "app.exe"}},
         "line 6 (the program to start)"},
        {"an icon outside", {{3, "..\\..\\..\\windows\\shell32.dll"}}, "line 4 (the shortcut's icon)"},
        {"a target outside", {{4, "..\\Other\\tool.exe"}}, "line 5 (the shortcut's target)"},
    };
    for (const auto& c : cases) {
        const TStringList list = ControlWith(c.changes);
        const std::string defect = ControlPathDefect(&list);
        // An accepted list must yield exactly the empty string. For a refused one only the words
        // naming the line are searched for, so the rest of the message can change without breaking
        // the test.
        if (std::string(c.defect).empty()) EXPECT_EQ(defect, "") << c.name;
        else EXPECT_NE(defect.find(c.defect), std::string::npos) << c.name << ": " << defect;
    }
}

// The same rule seen through a whole run: a change that ControlPathDefect would name must end in
// one error box and leave no folder, link or program start behind.
TEST_F(InstallationRunTest, UnconfinedLinesAreRefusedBeforeAnythingIsWritten) {
    const struct {
        const char* name;
        std::pair<int, std::string> change;
        const char* words;
    } cases[] = {
        {"a shortcut name with a folder", {7, "..\\..\\Sample"}, "line 8 (the shortcut's name)"},
        {"a program outside", {5, "..\\..\\outside.exe"}, "line 6 (the program to start)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host keeps recording across cases; without clearing, the second case would count the
        // box of the first.
        host_.Dialogs.clear();
        host_.ShellCalls.clear();
        // A destination that does not exist yet: the run must not make it.
        const std::string folder = FolderLine("confined") + "new\\";
        // Both changes go into one list and must not share an index: the folder takes index 2, the
        // case takes 7 or 5.
        TForm1& form = StartAndAccept(Members(Control("confined", {{2, folder}, c.change}),
                                              {Sealed("bin/app.exe", "program"), Sealed("app.ico", "icon")}));
        // An assertion that ends the test, because the lines below index the first box.
        ASSERT_EQ(host_.Dialogs.size(), 1u);
        EXPECT_EQ(host_.Dialogs[0].Kind, TDialogKind::Error);
        EXPECT_NE(host_.Dialogs[0].Text.find(c.words), std::string::npos) << host_.Dialogs[0].Text;
        EXPECT_TRUE(app_->Terminated());
        EXPECT_FALSE(DirectoryExists(Destination("confined") + "new"));
        EXPECT_TRUE(host_.SavedLinks.empty());
        EXPECT_TRUE(host_.ShellCalls.empty());
        // The bar still stands at 0, so the refusal came before the extraction had moved it.
        EXPECT_EQ(form.ProgressBar1.Position(), 0);
    }
}
