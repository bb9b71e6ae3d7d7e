// The headless host: records and answers instead of drawing.
#include "platform/toolkit/headless/headless_toolkit.h"

#include <algorithm>

#include "platform/file_stream.h"
#include "platform/little_endian.h"

namespace {

// Headless pictures carry their size only; the pixels are one flat grey.
constexpr uint32_t kPlaceholderPixel = 0x808080;

// Widening to size_t before multiplying matters: 65535 by 65535, the largest size LoadPictureFile
// lets through, doesn't fit in a 32-bit int.
void FillPlaceholder(TBitmap& target, int width, int height) {
    target.SetPixels(width, height,
                     std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), kPlaceholderPixel));
}

// Turns each media command into a line of text in the host's PlayerCalls. It keeps a reference to
// the host, which must outlive it.
class THeadlessMediaPeer : public TMediaPlayerPeer {
public:
    explicit THeadlessMediaPeer(THeadlessToolkit& host) : host_(host) {}
    void Changed(TChange) override {}
    void Open(const std::string& fileName) override { Command("Open " + fileName); }
    void Play() override { Command("Play"); }
    void Stop() override { Command("Stop"); }
    void Close() override { Command("Close"); }

private:
    void Command(const std::string& text) {
        // Recorded before the refusal is checked, so a refused command still shows up in
        // PlayerCalls.
        host_.PlayerCalls.push_back(text);
        if (host_.PlayerRefuses) throw EMCIDeviceError("The device refused: " + text);
    }
    THeadlessToolkit& host_;
};

// High byte first, as JPEG stores its numbers: 0x01, 0x2C gives 300. The caller must make sure
// that at + 1 lies within the data.
uint16_t BigEndian16(const std::vector<uint8_t>& data, size_t at) {
    return static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
}

}  // namespace

// ---- Memo peer -------------------------------------------------------------------------

void THeadlessMemoPeer::Changed(TChange what) {
    // New text puts the view back at the top; other changes leave the scroll position alone.
    if (what == TChange::Lines) topLine_ = 0;
}

int THeadlessMemoPeer::DisplayedLineCount() {
    // A count set by the caller wins over the memo's text, which lets wrapped lines be imitated.
    if (host_.WrappedLineCount) return *host_.WrappedLineCount;
    const TStringList& lines = memo_.Lines();
    int count = lines.Count();
    // One empty last line is not counted, and only one: "a", "", "" counts as 2.
    if (count > 0 && lines[count - 1].empty()) --count;
    return count;
}

// ---- Host ----------------------------------------------------------------------------

std::vector<std::string> THeadlessToolkit::DialogTexts() const {
    std::vector<std::string> texts;
    for (const TDialog& dialog : Dialogs) texts.push_back(dialog.Text);
    return texts;
}

// The casts rely on Kind() matching the control's real class. Kinds other than memo and media
// player get no peer, so callers must accept null.
std::unique_ptr<TControlPeer> THeadlessToolkit::CreatePeer(TControl& control) {
    switch (control.Kind()) {
    case TControlKind::Memo: return std::make_unique<THeadlessMemoPeer>(*this, static_cast<TMemo&>(control));
    case TControlKind::MediaPlayer: return std::make_unique<THeadlessMediaPeer>(*this);
    default: return nullptr;
    }
}

std::unique_ptr<TControlPeer> THeadlessToolkit::CreateFormPeer(TForm&) { return nullptr; }

void THeadlessToolkit::Run(TApplication&) { ++Runs; }

void THeadlessToolkit::RunModal(TForm& form) {
    // Noted before the rule runs, so a rule that opens another form leaves the names in order of
    // opening.
    ModalForms.push_back(form.Name());
    if (ModalRule) ModalRule(form);
}

int THeadlessToolkit::ShowDialog(TForm*, const TDialog& dialog) {
    Dialogs.push_back(dialog);
    return DialogRule ? DialogRule(dialog) : idOK;
}

int THeadlessToolkit::ShellOpen(TForm* owner, const std::string& file, const std::string& parameters,
                                const std::string& directory, int showCmd) {
    // Keeps only whether there was an owner, not the pointer, so recorded calls can be compared by
    // value.
    ShellCalls.push_back(TShellCall{owner != nullptr, file, parameters, directory, showCmd});
    return ShellResult;
}

bool THeadlessToolkit::SaveShellLink(const std::string& fileName, const TShellLink& link) {
    if (RefuseLinks) return false;
    SavedLinks.push_back(TSavedLink{fileName, link});
    return true;
}

std::optional<std::string> THeadlessToolkit::SpecialFolderPath(TForm*, int folder) {
    const auto found = SpecialFolders.find(folder);
    if (found == SpecialFolders.end()) return std::nullopt;
    return found->second;
}

bool THeadlessToolkit::WriteUninstallEntry(const std::string& key, const std::vector<TRegistryValue>& values) {
    // Replaces the whole entry: values from an earlier write under the same key are not merged in.
    UninstallEntries[key] = values;
    return true;
}

// Finds text values only: one with Number set is passed over even if its name matches. A missing
// key and a missing value both give nullopt.
std::optional<std::string> THeadlessToolkit::UninstallEntryText(const std::string& key, const std::string& name) {
    const auto entry = UninstallEntries.find(key);
    if (entry == UninstallEntries.end()) return std::nullopt;
    for (const TRegistryValue& value : entry->second)
        if (value.Name == name && !value.Number) return value.Text;
    return std::nullopt;
}

// Reads from the stream's current position to its end, checks the opening bytes and looks for a
// frame header to learn the size. No pixels are decoded; the target gets a grey picture of that
// size.
void THeadlessToolkit::DecodeJpeg(TStream& stream, TBitmap& target) {
    // Counted before any check, so decodes that raise count too.
    ++JpegDecodes;
    const int64_t left = stream.Size() - stream.Position();
    std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(left, 0)));
    if (!data.empty()) stream.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
    if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        throw EInvalidGraphic("JPEG error #53");
    // Walk the marker segments to the frame header for the picture's size.
    size_t at = 2;
    while (data.size() - at >= 4 && data[at] == 0xFF) {
        const uint8_t marker = data[at + 1];
        const uint16_t length = BigEndian16(data, at + 2);
        // The size ends at byte at + 8, hence the 9 bytes required. Counting from the 0xFF there
        // are two marker bytes, two of length and one of sample precision, then height at 5 and
        // width at 7.
        if (marker >= 0xC0 && marker <= 0xC2 && data.size() - at >= 9) {
            FillPlaceholder(target, BigEndian16(data, at + 7), BigEndian16(data, at + 5));
            return;
        }
        // A segment's length includes its own two bytes, so less than 2 is malformed and ends in
        // the error below.
        if (length < 2) break;
        at += 2 + length;
    }
    throw EInvalidGraphic("JPEG error #53");
}

void THeadlessToolkit::LoadPictureFile(const std::string& fileName, TBitmap& target) {
    // Noted before the file is opened, so failed loads are listed as well.
    PictureFiles.push_back(fileName);
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    // Just enough to reach the height: 18 bytes before the width, then 4 for each dimension, makes
    // 26.
    uint8_t header[26] = {};
    if (file.Read(header, sizeof header) != sizeof header || header[0] != 'B' || header[1] != 'M')
        throw EInvalidGraphic("Bitmap image is not valid");
    // Past the file header (mark, file size, reserved, offset of the pixels)
    // and the size of the information header come width and height.
    TFieldCursor fields(header);
    fields.Skip(2 + 4 + 4 + 4 + 4);
    const auto width = static_cast<int32_t>(fields.U32());
    const auto height = static_cast<int32_t>(fields.U32());
    // A negative height is valid, as bitmaps stored top row first use it. Bounding it at -65535
    // also keeps the negation below from overflowing.
    if (width <= 0 || height == 0 || width > 65535 || height > 65535 || height < -65535)
        throw EInvalidGraphic("Bitmap image is not valid");
    FillPlaceholder(target, width, height < 0 ? -height : height);
}

std::optional<std::vector<uint8_t>> THeadlessToolkit::LoadResource(const std::string& name, const std::string& type) {
    // The key is type first, then name, the reverse of the parameters.
    const auto found = Resources.find({type, name});
    if (found == Resources.end()) return std::nullopt;
    return found->second;
}

// An unknown name returns false and leaves the target untouched. The stored pair is width, then
// height.
bool THeadlessToolkit::LoadPictureResource(const std::string& name, TBitmap& target) {
    const auto found = PictureResources.find(name);
    if (found == PictureResources.end()) return false;
    FillPlaceholder(target, found->second.first, found->second.second);
    return true;
}

// ---- Test pictures ---------------------------------------------------------------------

std::vector<uint8_t> HeadlessJpeg(int width, int height) {
    // The 0x000B is the frame's length, 11: 2 for itself, 1 for precision, 4 for the size, 1 for
    // the component count and 3 for the component. Each dimension keeps only its low 16 bits; a
    // width of 300 is written as 0x01, 0x2C.
    return {0xFF, 0xD8,                                        // start of image
            0xFF, 0xC0, 0x00, 0x0B, 0x08,                      // baseline frame, 8-bit samples
            static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
            static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
            0x01, 0x01, 0x11, 0x00,                            // one component
            0xFF, 0xD9};                                       // end of image
}

std::vector<uint8_t> HeadlessBitmapFile(int width, int height) {
    std::vector<uint8_t> file(54, 0);
    // Writes the low byte first, as bitmap headers need: 300 becomes 2C 01 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    // File size and pixel offset are both 54, the 14-byte file header plus the 40-byte information
    // header, because no pixels follow.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    // Offsets 18 and 22 are where LoadPictureFile reads width and height. A negative height passes
    // through the cast and is read back as negative.
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    // One plane and 24 bits per pixel. Both are 16-bit fields whose high byte is already zero from
    // the fill.
    file[26] = 1;
    file[28] = 24;
    return file;
}
