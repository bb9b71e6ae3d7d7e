// The control file's rules: reading lines, the shortcut test, the shortcut
// places and the derived paths.
#include <gtest/gtest.h>

#include "app/control_file.h"

namespace {

// The tests give the control file's functions small lists in which a line's index decides its
// meaning, and check the values read or derived from them. Lines builds a short list for the
// absent-line cases; ShortcutLines gives a full set of ten, in which a case replaces one entry
// before making the list, so a changed result comes from that entry alone.
TStringList Lines(std::initializer_list<const char*> lines) {
    TStringList list;
    for (const char* line : lines) list.Add(line);
    return list;
}

// Lines 0 to 9 with the shortcut fields set and the switch on; each case
// changes what it tests.
std::vector<std::string> ShortcutLines() {
    // Among these, index 3 is the icon, 4 the target, 6 the places, 7 the name and 9 the switch.
    return {"x", "c:\\", "Sample\\", "app.ico", "bin\\app.exe", "bin\\app.exe", "SMDT", "Sample", "msg", "1"};
}

}  // namespace

TEST(ControlFile, TrimRemovesControlCharactersAndBlanks) {
    // Only the ends are trimmed; the blank between a and b stays.
    EXPECT_EQ(TrimControl(" \t\x01 a b \x1f\r"), "a b");
    EXPECT_EQ(TrimControl(" \t "), "");
    EXPECT_EQ(TrimControl("\xe9t\xe9"), "\xe9t\xe9");  // code-page letters above 127 stay
}

// CR LF counts as one break but LF CR as two, so "a\n\rb" has an empty line in the middle. A break
// at the end opens no further line: "\r\n" is one empty line, and an empty text has none.
TEST(ControlFile, LinesSplitAtEveryBreakAndEndAtNul) {
    // The explicit length 9 carries one text past its NUL, so that c and d are really there to be
    // ignored.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        {"a\rb\rc\r", {"a", "b", "c"}},
        {"a\nb\nc", {"a", "b", "c"}},
        {"a\r\n\r\nc", {"a", "", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        {"", {}},
        {"\r\n", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitTextLines(c.text), c.lines);
    }
}

TEST(ControlFile, AbsentLinesReadAsEmpty) {
    const TStringList list = Lines({"0", "d:\\"});
    EXPECT_EQ(ControlLine(&list, 1), "d:\\");
    EXPECT_EQ(ControlLine(&list, 2), "");
    EXPECT_EQ(ControlLine(nullptr, 1), "");
    EXPECT_EQ(DestinationFolder('d', &list), "d:\\");
    EXPECT_EQ(PreselectedDrive(&list), 'd');
    // Without a list there is no drive letter, and the answer is 0 rather than a default drive.
    EXPECT_EQ(PreselectedDrive(nullptr), 0);
    EXPECT_EQ(MessageText(&list), "");
    EXPECT_FALSE(ShortcutsWanted(&list));
    EXPECT_EQ(ProgramToStart("d:\\", &list), "");
}

// Values are trimmed before they are compared, and the comparison minds capitals: " none " turns
// the shortcuts off, while "None" passes as an ordinary name. The switch must then be exactly "1",
// so "01" fails.
TEST(ControlFile, ShortcutTest) {
    const struct {
        const char* name;
        int line;
        const char* value;
        bool wanted;
    } cases[] = {
        {"all set", 0, "x", true},
        {"switch with blanks", 9, "  1 \t", true},
        {"switch 01", 9, "01", false},
        {"switch word", 9, "yes", false},
        {"icon none", 3, "none", false},
        {"icon None is a name", 3, "None", true},
        {"target empty", 4, "   ", false},
        {"name none with blanks", 7, " none ", false},
        {"empty places still pass the test", 6, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = ShortcutLines();
        lines[static_cast<size_t>(c.line)] = c.value;
        const TStringList list(lines);
        EXPECT_EQ(ShortcutsWanted(&list), c.wanted);
    }
    // The switch is read only from a list of ten lines or more.
    std::vector<std::string> nine = ShortcutLines();
    // This leaves indexes 0 to 8, so the switch at index 9 is absent although all the other fields
    // are set.
    nine.pop_back();
    const TStringList list(nine);
    EXPECT_FALSE(ShortcutsWanted(&list));
}

// The two-letter codes are found in small or capital letters, with or without something between
// them. The result has a fixed order, StartMenu, Startup, Programs, Desktop, whatever the line's
// own: "DT, SM" still gives StartMenu first.
TEST(ControlFile, ShortcutPlaces) {
    using F = TShortcutFolder;
    const struct {
        const char* line;
        std::vector<TShortcutFolder> folders;
    } cases[] = {
        {"SMDT", {F::StartMenu, F::Desktop}},
        {"DT, SM", {F::StartMenu, F::Desktop}},
        {"dt", {F::Desktop}},
        {"su sp", {F::Startup, F::Programs}},
        {"sMsUsPdT", {F::StartMenu, F::Startup, F::Programs, F::Desktop}},
        {"", {}},
        {"none", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> lines = ShortcutLines();
        lines[kPlacesLine] = c.line;
        const TStringList list(lines);
        EXPECT_EQ(ShortcutPlaces(&list), c.folders);
    }
}

// The working directory loses its last backslash only when the target lies in a subfolder:
// "bin\app.exe" gives "c:\Sample\bin", but "app.exe" gives the destination unchanged,
// "c:\Sample\".
TEST(ControlFile, DerivedPaths) {
    const std::string dest = "c:\\Sample\\";
    const struct {
        const char* target;
        const char* workingDir;
    } cases[] = {
        {"bin\\app.exe", "c:\\Sample\\bin"},
        {"app.exe", "c:\\Sample\\"},
        {"a\\b\\app.exe ", "c:\\Sample\\a\\b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::vector<std::string> lines = ShortcutLines();
        lines[kTargetLine] = c.target;
        const TStringList list(lines);
        // The target is joined as stored, so the blank after "a\b\app.exe " must survive.
        EXPECT_EQ(ShortcutTarget(dest, &list), dest + c.target);
        EXPECT_EQ(ShortcutWorkingDir(dest, &list), c.workingDir);
    }
    std::vector<std::string> lines = ShortcutLines();
    lines[kIconLine] = " app.ico";
    const TStringList list(lines);
    EXPECT_EQ(ShortcutIconLocation(dest, &list), dest + " app.ico");  // as stored
}

// Here the line is trimmed before it is joined to the folder, unlike the shortcut's target. An
// empty line or "none" gives an empty path, not the bare folder, so a caller can tell that there
// is nothing to start.
TEST(ControlFile, ProgramToStart) {
    const struct {
        const char* line;
        const char* program;
    } cases[] = {
        {" bin\\app.exe ", "c:\\Sample\\bin\\app.exe"},
        {"none", ""},
        {"  none\t", ""},
        {"None", "c:\\Sample\\None"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> lines = ShortcutLines();
        lines[kProgramLine] = c.line;
        const TStringList list(lines);
        EXPECT_EQ(ProgramToStart("c:\\Sample\\", &list), c.program);
    }
}
