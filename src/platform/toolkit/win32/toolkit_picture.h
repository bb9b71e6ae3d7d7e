// Pictures for the Win32 toolkit: decoding JPEG, BMP and PNG data into bitmaps
// with the codecs that Windows itself provides (GDI+), reading a picture
// file or resource, reading a resource's bytes, and drawing a bitmap
// stretched or cut.
// It decodes nothing itself.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "platform/toolkit/win32/toolkit_handles.h"

// Empty when the data is no picture that the system can decode.
TOwnedBitmap DecodePicture(const void* data, size_t size);
// Empty when the file can't be read or decoded.
TOwnedBitmap LoadPictureFile(const std::string& path);
// A picture resource of the executable, stored as a PNG picture (resource
// type "PNG"); empty when it is missing or can't be decoded.
TOwnedBitmap LoadPictureResource(const char* name);
// The bytes of a resource of the executable; false when it is missing or
// can't be loaded.
bool LoadResourceBytes(const char* name, const char* type, std::string& bytes);

SIZE BitmapSize(HBITMAP bitmap);
// Draws the whole bitmap stretched over target.
void DrawStretched(HDC dc, HBITMAP bitmap, const RECT& target);
// Draws the bitmap from its top-left corner at (x, y), cut to width x height.
void DrawCut(HDC dc, HBITMAP bitmap, int x, int y, int width, int height);
// Draws a glyph centred in target, the colour of its bottom-left pixel
// left out; grey when disabled.
void DrawGlyph(HDC dc, HBITMAP glyph, const RECT& target, bool enabled);
