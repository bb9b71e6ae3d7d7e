// How paths and stored names split into folder part and name part.
#include <gtest/gtest.h>

#include "platform/path_parts.h"

TEST(PathParts, FolderAndNameSplitAtTheLastBackslashOrColon) {
    const struct {
        const char* path;
        const char* name;
        const char* folderPart;
        const char* folder;
    } cases[] = {
        {"readme.txt", "readme.txt", "", ""},
        {"bin\\app.exe", "app.exe", "bin\\", "bin"},
        {"a\\b\\app.exe", "app.exe", "a\\b\\", "a\\b"},
        {"C:\\setup.exe", "setup.exe", "C:\\", "C:\\"},
        {"C:\\Apps\\setup.exe", "setup.exe", "C:\\Apps\\", "C:\\Apps"},
        {"C:readme.txt", "readme.txt", "C:", "C:"},
        {"C:", "", "C:", ""},  // a drive alone: a walk up ends here
        {"C:\\", "", "C:\\", "C:\\"},
        {"\\top.txt", "top.txt", "\\", ""},
        {"docs\\", "", "docs\\", "docs"},
        {"a/b.txt", "a/b.txt", "", ""},  // a forward slash is part of the name here
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NameOf(c.path), c.name);
        EXPECT_EQ(FolderPart(c.path), c.folderPart);
        EXPECT_EQ(FolderOf(c.path), c.folder);
    }
    EXPECT_EQ(NameOf("data/sub/settings.ini", "/"), "settings.ini");
    EXPECT_EQ(NameOf("top.ini", "/"), "top.ini");
}
