// Picture decoding through the GDI+ flat interface, loaded from the system
// folder when first needed, and the few ways the
// toolkit draws a bitmap.
#include "platform/toolkit/win32/toolkit_picture.h"

#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
#include <climits>

#include "platform/files.h"
#include "platform/toolkit/win32/toolkit_system.h"
#include "platform/win32/wide_text.h"

namespace {

// The part of the GDI+ flat interface used here, as the library exports it.
struct TGdiplusStartupInput {
    // The defaults are what the constructor below passes to GdiplusStartup, so the order and types
    // of these fields must stay as the library expects them.
    UINT32 GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
using GpStatus = int;  // 0 is success
struct GpBitmap;
using StartupFn = GpStatus(WINAPI*)(ULONG_PTR*, const TGdiplusStartupInput*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);
using CreateBitmapFromStreamFn = GpStatus(WINAPI*)(IStream*, GpBitmap**);
using CreateHBitmapFromBitmapFn = GpStatus(WINAPI*)(GpBitmap*, HBITMAP*, DWORD);
using DisposeImageFn = GpStatus(WINAPI*)(GpBitmap*);

// GDI+ is loaded and started on first use and shut down when the process ends.
class TGdiplus {
public:
    TGdiplus() {
        auto startup = SystemFunctionAs<StartupFn>("gdiplus.dll", "GdiplusStartup");
        shutdown_ = SystemFunctionAs<ShutdownFn>("gdiplus.dll", "GdiplusShutdown");
        CreateBitmapFromStream = SystemFunctionAs<CreateBitmapFromStreamFn>("gdiplus.dll", "GdipCreateBitmapFromStream");
        CreateHBitmapFromBitmap =
            SystemFunctionAs<CreateHBitmapFromBitmapFn>("gdiplus.dll", "GdipCreateHBITMAPFromBitmap");
        DisposeImage = SystemFunctionAs<DisposeImageFn>("gdiplus.dll", "GdipDisposeImage");
        // One missing function leaves started_ false, so neither decoding nor the shutdown in the
        // destructor is tried.
        if (!startup || !shutdown_ || !CreateBitmapFromStream || !CreateHBitmapFromBitmap || !DisposeImage) return;
        TGdiplusStartupInput input;
        // The output argument may be null only because SuppressBackgroundThread stays FALSE.
        started_ = startup(&token_, &input, nullptr) == 0;
    }
    ~TGdiplus() {
        if (started_) shutdown_(token_);
    }
    // A copy would hold the same token and shut GDI+ down twice.
    TGdiplus(const TGdiplus&) = delete;
    TGdiplus& operator=(const TGdiplus&) = delete;

    // Must be true before the function pointers below are called, as some of them can be null
    // otherwise.
    bool Started() const { return started_; }
    CreateBitmapFromStreamFn CreateBitmapFromStream = nullptr;
    CreateHBitmapFromBitmapFn CreateHBitmapFromBitmap = nullptr;
    DisposeImageFn DisposeImage = nullptr;

private:
    ShutdownFn shutdown_ = nullptr;
    ULONG_PTR token_ = 0;
    bool started_ = false;
};

TGdiplus& Gdiplus() {
    // Built on the first call and kept, so a failed start is not tried again in this process.
    static TGdiplus gdiplus;
    return gdiplus;
}

// A COM stream released at the end of its scope.
struct TStreamRelease {
    IStream* stream;
    ~TStreamRelease() {
        if (stream) stream->Release();
    }
};

struct TGpBitmapRelease {
    GpBitmap* bitmap = nullptr;
    ~TGpBitmapRelease() {
        if (bitmap) Gdiplus().DisposeImage(bitmap);
    }
};

}  // namespace

TOwnedBitmap DecodePicture(const void* data, size_t size) {
    TGdiplus& gdiplus = Gdiplus();
    // The stream takes its length as a UINT; without the limit the cast below would cut a larger
    // size short.
    if (!data || size == 0 || size > UINT_MAX || !gdiplus.Started()) return {};
    TStreamRelease stream{SHCreateMemStream(static_cast<const BYTE*>(data), static_cast<UINT>(size))};
    if (!stream.stream) return {};
    // Declared after stream so that it is destroyed first: GDI+ may read from the stream for as
    // long as the bitmap exists.
    TGpBitmapRelease decoded;
    if (gdiplus.CreateBitmapFromStream(stream.stream, &decoded.bitmap) != 0) return {};
    HBITMAP bitmap = nullptr;
    // Transparent parts, which JPEG and BMP pictures don't have, come out white.
    if (gdiplus.CreateHBitmapFromBitmap(decoded.bitmap, &bitmap, 0xFFFFFFFF) != 0) return {};
    // The GDI bitmap is separate from the GDI+ one, so it outlives decoded and now belongs to the
    // caller.
    return TOwnedBitmap(bitmap);
}

// Read through the file layer: a file stream here would link the whole
// iostream and locale library into the installer.
TOwnedBitmap LoadPictureFile(const std::string& path) {
    FileHandle file = FileOpen(path, fmOpenRead | fmShareDenyWrite);
    if (file == InvalidFileHandle) return {};
    std::string bytes;
    char chunk[16384];
    // Ends with 0 at the end of the file or a negative number on failure. With full reads, 40000
    // bytes arrive as 16384, 16384 and 7232.
    int32_t count;
    while ((count = FileRead(file, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(count));
    FileClose(file);
    // Checked after the file is closed, so a failed read leaves no handle open and a partial
    // picture is never decoded.
    if (count < 0) return {};
    return DecodePicture(bytes.data(), bytes.size());
}

TOwnedBitmap LoadPictureResource(const char* name) {
    std::string bytes;
    if (!LoadResourceBytes(name, "PNG", bytes)) return {};
    return DecodePicture(bytes.data(), bytes.size());
}

bool LoadResourceBytes(const char* name, const char* type, std::string& bytes) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, WideFromUtf8(name).c_str(), WideFromUtf8(type).c_str());
    if (!found) return false;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded) return false;
    const void* data = LockResource(loaded);
    DWORD size = SizeofResource(module, found);
    if (!data) return false;
    // Copied because the locked memory belongs to the module; it needs no unlocking or freeing.
    bytes.assign(static_cast<const char*>(data), size);
    return true;
}

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    // A null or invalid handle gives 0 x 0, which the drawing functions below take as nothing to
    // draw.
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

void DrawStretched(HDC dc, HBITMAP bitmap, const RECT& target) {
    SIZE size = BitmapSize(bitmap);
    if (size.cx == 0 || size.cy == 0) return;
    TOwnedMemoryDC source(CreateCompatibleDC(dc));
    // Declared after source, so it goes first, while the memory DC still exists.
    TSelectObject select(source.Get(), bitmap);
    int oldMode = SetStretchBltMode(dc, HALFTONE);
    // Windows asks for the brush origin to be set after HALFTONE is chosen, or the brush pattern
    // can be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, source.Get(), 0, 0,
               size.cx, size.cy, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

void DrawCut(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
    SIZE size = BitmapSize(bitmap);
    if (size.cx == 0 || size.cy == 0) return;
    TOwnedMemoryDC source(CreateCompatibleDC(dc));
    TSelectObject select(source.Get(), bitmap);
    // The smaller size wins, so nothing is stretched: a bitmap 100 wide cut to 80 draws 80, while
    // one 60 wide draws 60 and leaves the rest of the area untouched.
    BitBlt(dc, x, y, std::min<int>(width, size.cx), std::min<int>(height, size.cy), source.Get(), 0, 0, SRCCOPY);
}

void DrawGlyph(HDC dc, HBITMAP glyph, const RECT& target, bool enabled) {
    SIZE size = BitmapSize(glyph);
    if (size.cx == 0 || size.cy == 0) return;
    TOwnedMemoryDC source(CreateCompatibleDC(dc));
    TSelectObject select(source.Get(), glyph);
    // Rows count from the top, so the bottom-left pixel of a 16 x 16 glyph is (0, 15).
    COLORREF transparent = GetPixel(source.Get(), 0, size.cy - 1);
    // A 16-pixel glyph in a target 25 wide starts 4 pixels in. One larger than the target gets a
    // negative offset and overhangs it, as nothing here clips.
    int x = target.left + (target.right - target.left - size.cx) / 2;
    int y = target.top + (target.bottom - target.top - size.cy) / 2;
    if (enabled) {
        // Source and target sizes are equal, so no scaling blends the transparent colour into its
        // neighbours.
        GdiTransparentBlt(dc, x, y, size.cx, size.cy, source.Get(), 0, 0, size.cx, size.cy, transparent);
        return;
    }
    // Disabled: the ink in the system's grey text colour.
    for (int row = 0; row < size.cy; ++row)
        for (int column = 0; column < size.cx; ++column)
            if (GetPixel(source.Get(), column, row) != transparent)
                SetPixel(dc, x + column, y + row, GetSysColor(COLOR_GRAYTEXT));
}
