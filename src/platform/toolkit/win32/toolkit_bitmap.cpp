// Moving pictures between the toolkit's TBitmap (top row first, 0x00RRGGBB)
// and GDI bitmaps. A 32-bit top-down DIB has exactly that layout in memory,
// so the pixels are copied whole, the unused top byte cleared.
#include <cstring>

#include "platform/toolkit/win32/toolkit_peer.h"

namespace {

BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace

TOwnedBitmap BitmapFromPixels(const TBitmap& bitmap) {
    if (bitmap.Empty()) return {};
    BITMAPINFO info = TopDown32(bitmap.Width(), bitmap.Height());
    void* bits = nullptr;
    TOwnedBitmap result(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!result || !bits) return {};
    std::memcpy(bits, bitmap.Pixels().data(), bitmap.Pixels().size() * sizeof(uint32_t));
    GdiFlush();
    return result;
}

void PixelsFromBitmap(HBITMAP source, TBitmap& target) {
    BITMAP facts{};
    if (!source || !GetObjectW(source, sizeof facts, &facts) || facts.bmWidth <= 0 || facts.bmHeight == 0) {
        target.Clear();
        return;
    }
    const int width = facts.bmWidth;
    const int height = facts.bmHeight < 0 ? -facts.bmHeight : facts.bmHeight;
    BITMAPINFO info = TopDown32(width, height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    TWindowDC screen(nullptr);
    if (!GetDIBits(screen.DC(), source, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS)) {
        target.Clear();
        return;
    }
    for (uint32_t& pixel : pixels) pixel &= 0x00FFFFFF;
    target.SetPixels(width, height, std::move(pixels));
}
