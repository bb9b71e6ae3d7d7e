// Owners of the Win32, GDI and COM handles the toolkit creates. Each one frees
// what it holds when it goes; none of them is copyable. Handles the toolkit
// only borrows (a window's device context during painting, stock objects)
// are wrapped by the scoped classes at the end, which restore what they
// changed.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

// An owned handle with a closing function. Empty is the null handle.
template <typename Handle, auto Close>
class TOwned {
public:
    TOwned() = default;
    explicit TOwned(Handle handle) : handle_(handle) {}
    TOwned(TOwned&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
    TOwned& operator=(TOwned&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.handle_, Handle{}));
        return *this;
    }
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;
    ~TOwned() { Reset(); }

    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle{}; }
    void Reset(Handle handle = Handle{}) {
        if (handle_ != Handle{}) Close(handle_);
        handle_ = handle;
    }
    Handle Release() { return std::exchange(handle_, Handle{}); }

private:
    Handle handle_{};
};

namespace toolkit_detail {
inline void DeleteGdi(HGDIOBJ object) { DeleteObject(object); }
inline void DeleteMemoryDC(HDC dc) { DeleteDC(dc); }
inline void DestroyWindowHandle(HWND window) { DestroyWindow(window); }
inline void CloseKernelHandle(HANDLE handle) { CloseHandle(handle); }
inline void CloseRegistryKey(HKEY key) { RegCloseKey(key); }
inline void ReleaseInterface(IUnknown* object) { object->Release(); }
inline void FreeTaskMemory(void* memory) { CoTaskMemFree(memory); }
}  // namespace toolkit_detail

using TOwnedBitmap = TOwned<HBITMAP, toolkit_detail::DeleteGdi>;
using TOwnedFont = TOwned<HFONT, toolkit_detail::DeleteGdi>;
using TOwnedBrush = TOwned<HBRUSH, toolkit_detail::DeleteGdi>;
using TOwnedPen = TOwned<HPEN, toolkit_detail::DeleteGdi>;
using TOwnedMemoryDC = TOwned<HDC, toolkit_detail::DeleteMemoryDC>;
using TOwnedWindow = TOwned<HWND, toolkit_detail::DestroyWindowHandle>;
using TOwnedKernelHandle = TOwned<HANDLE, toolkit_detail::CloseKernelHandle>;
using TOwnedRegistryKey = TOwned<HKEY, toolkit_detail::CloseRegistryKey>;
// A COM interface pointer: one reference, released when it goes.
template <typename Interface>
using TOwnedInterface = TOwned<Interface*, toolkit_detail::ReleaseInterface>;
// Memory the shell hands out through the task allocator (item lists).
template <typename Pointer>
using TOwnedTaskMemory = TOwned<Pointer, toolkit_detail::FreeTaskMemory>;

// Selects an object into a device context for the life of the scope.
class TSelectObject {
public:
    TSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~TSelectObject() { SelectObject(dc_, old_); }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// BeginPaint and EndPaint around a WM_PAINT handler.
class TPaintScope {
public:
    explicit TPaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    ~TPaintScope() { EndPaint(window_, &paint_); }
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;

    HDC DC() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// A window's device context outside painting (GetDC and ReleaseDC).
class TWindowDC {
public:
    explicit TWindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~TWindowDC() { ReleaseDC(window_, dc_); }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;

    HDC DC() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};
