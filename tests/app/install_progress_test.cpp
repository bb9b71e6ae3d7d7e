// What the window shows while the run writes the payload: the bar and the
// text follow the bytes of the installed files, the skipped members not
// counted.
#include "app/installer_fixture.h"

TEST_F(InstallationRunTest, ProgressTellsThePercentageAndTheFileByBytesWritten) {
    // Three quarters of the installed bytes in a.bin, one in b.bin; the
    // skipped media archive is as big as both and counts for nothing.
    std::vector<std::pair<int, std::string>> seen;
    host_.BatchUi.MessagesRule = [&] {
        if (form_ && form_->ProgressText.Visible())
            seen.push_back({form_->ProgressBar1.Position(), form_->ProgressText.Caption()});
    };
    TForm1& form = StartAndAccept(Members(Control("told"), {Sealed("x\\qrvi.zip", std::string(4 * 32768, 'q')),
                                                           Sealed("a.bin", std::string(3 * 32768, 'a')),
                                                           Sealed("sub\\b.bin", std::string(32768, 'b'))}));
    // The window's dispatch runs before each block of input is read. The
    // package's small agreement comes first in the archive.
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "Installing 0 %: eula.txt"},
        {0, "Installing 0 %: a.bin"},
        {25, "Installing 25 %: a.bin"},
        {50, "Installing 50 %: a.bin"},
        {75, "Installing 75 %: sub\\b.bin"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(form.Label2.Visible());
    EXPECT_EQ(form.ProgressBar1.Position(), 100);
    EXPECT_EQ(form.ProgressText.Caption(), "Installing 100 %: sub\\b.bin");
}
