// What the window shows while the installation run writes the payload: the
// progress bar and, in the place of the request to read the agreement, the
// percentage and the file being written. Both follow the bytes written of
// the files the run installs, so the bar stands in the middle when half of
// those bytes are on disk; the members the run skips count for nothing.
#include <string>

#include "app/main_form.h"
#include "platform/rounded_percent.h"

void TForm1::StartProgress(const std::string& destination) {
    progress_ = TProgress{};
    progress_.Destination = destination;
    for (int i = 0; i < BatchUnZip1.EntryCount(); ++i)
        if (!BatchUnZip1.Entry(i).IsFolder()) progress_.Total += BatchUnZip1.Entry(i).UncompressedSize;
    Label2.Hide();
    ProgressText.Show();
    ShowProgress(0);
}

void TForm1::ProgressFileStarted(int FileIndex, const std::string& FName, bool Skip) {
    const int64_t size = FileIndex >= 0 && FileIndex < BatchUnZip1.EntryCount()
                             ? BatchUnZip1.Entry(FileIndex).UncompressedSize
                             : 0;
    if (Skip) {
        progress_.Total -= size;
        return;
    }
    progress_.Current = size;
    // The name below the destination folder reads shorter and says as much.
    const std::string& folder = progress_.Destination;
    progress_.Name = FName.starts_with(folder) ? FName.substr(folder.size()) : FName;
    ShowProgress(progress_.Done);
}

void TForm1::BatchUnZip1FilePercentDone(TBatchUnZip&, int Percent) {
    ShowProgress(progress_.Done + progress_.Current * Percent / 100);
}

void TForm1::BatchUnZip1EndUnZip(TBatchUnZip&, int FileIndex, const std::string& FName) {
    if (FileIndex >= 0 && FileIndex < BatchUnZip1.EntryCount() && BatchUnZip1.Entry(FileIndex).UncompressedSize >= 0)
        installLog_.NoteLanded(FName, static_cast<uint64_t>(BatchUnZip1.Entry(FileIndex).UncompressedSize));
    progress_.Done += progress_.Current;
    progress_.Current = 0;
    ShowProgress(progress_.Done);
}

void TForm1::ShowProgress(int64_t written) {
    const int percent = progress_.Total > 0 ? RoundedPercent(written, progress_.Total) : 0;
    ProgressBar1.SetPosition(percent);
    std::string text = "Installing " + std::to_string(percent) + " %";
    if (!progress_.Name.empty()) text += ": " + progress_.Name;
    ProgressText.SetCaption(text);
}
