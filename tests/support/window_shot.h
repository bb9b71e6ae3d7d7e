// Pictures of windows on screen for the Windows tests: a window's client
// area as pixels, and saving them as a BMP file to look at afterwards.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct TWindowShot {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;  // top row first, 0x00RRGGBB

    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)]; }
    // Pixels of the rectangle for which the test holds.
    template <class Test>
    int Count(int left, int top, int width, int height, Test test) const {
        int count = 0;
        for (int y = top; y < top + height && y < Height; ++y)
            for (int x = left; x < left + width && x < Width; ++x) count += test(At(x, y)) ? 1 : 0;
        return count;
    }
};

// The client area as the screen shows it, after the window has painted.
inline TWindowShot ShootClientArea(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    TWindowShot shot;
    shot.Width = client.right;
    shot.Height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, shot.Width, -shot.Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, shot.Width, shot.Height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const auto* words = static_cast<const uint32_t*>(bits);
    shot.Pixels.assign(words, words + static_cast<size_t>(shot.Width) * static_cast<size_t>(shot.Height));
    for (uint32_t& pixel : shot.Pixels) pixel &= 0x00FFFFFF;
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

// Saves the picture as a 32-bit BMP file; false when it can't be written.
inline bool SaveShot(const TWindowShot& shot, const std::string& path) {
    BITMAPINFOHEADER info{sizeof info, shot.Width, -shot.Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const DWORD imageBytes = static_cast<DWORD>(shot.Pixels.size() * sizeof(uint32_t));
    BITMAPFILEHEADER header{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    header.bfSize = header.bfOffBits + imageBytes;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool written = std::fwrite(&header, sizeof header, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
                   std::fwrite(shot.Pixels.data(), 1, imageBytes, out) == imageBytes;
    return std::fclose(out) == 0 && written;
}
