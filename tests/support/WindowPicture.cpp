/*
 * Captures a window's area straight from the screen into a 24-bit bitmap and either writes it to a
 * BMP file or counts its distinct colours. Because the copy comes from the screen at the window's
 * rectangle, anything covering the window is captured as well. GrabPixels creates and frees all
 * its GDI objects before returning, whether or not the copy worked.
 */
#include "WindowPicture.h"

#include <set>
#include <vector>

namespace {

// The window's pixels, bottom-up rows of BGR triples padded to 4 bytes.
bool GrabPixels(HWND window, BITMAPINFOHEADER& info, std::vector<BYTE>& pixels) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return false;
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BOOL copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  // The bitmap is taken out of the memory DC before GetDIBits reads it, which GDI requires.
  SelectObject(memory, old);
  info = {};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  // Each row is padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, rounded up to 16.
  pixels.resize(static_cast<size_t>((width * 3 + 3) & ~3) * height);
  int rows = copied ? GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
                                DIB_RGB_COLORS)
                    : 0;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  info.biSizeImage = static_cast<DWORD>(pixels.size());
  // Succeeds only when every row was copied; a failed BitBlt leaves rows at 0.
  return rows == height;
}

}  // namespace

bool SaveWindowPicture(HWND window, const std::wstring& path) {
  BITMAPINFOHEADER info;
  std::vector<BYTE> pixels;
  if (!GrabPixels(window, info, pixels)) return false;
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(out, &file, sizeof(file), &written, nullptr) &&
            WriteFile(out, &info, sizeof(info), &written, nullptr) &&
            WriteFile(out, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
  CloseHandle(out);
  return ok;
}

int CountWindowColours(HWND window) {
  BITMAPINFOHEADER info;
  std::vector<BYTE> pixels;
  if (!GrabPixels(window, info, pixels)) return 0;
  std::set<DWORD> colours;
  size_t stride = static_cast<size_t>((info.biWidth * 3 + 3) & ~3);
  for (LONG y = 0; y < info.biHeight; ++y)
    for (LONG x = 0; x < info.biWidth; ++x) {
      const BYTE* p = &pixels[y * stride + x * 3];
      // Blue, green and red are packed into one DWORD so each colour counts once; indexing with
      // the stride skips the row padding.
      colours.insert(p[0] | (p[1] << 8) | (p[2] << 16));
    }
  return static_cast<int>(colours.size());
}
