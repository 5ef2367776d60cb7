// Owning holders for kernel, registry, find, COM and GDI handles. Non-copyable,
// movable, with an explicit Get(). Window handles are never owned here.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <ole2.h>
#include <utility>

// Traits give the handle type, its invalid value and how it is closed.
template <typename Traits>
class CScoped {
 public:
  using T = typename Traits::Type;
  CScoped() = default;
  explicit CScoped(T handle) : m_Handle(handle) {}
  ~CScoped() { Close(); }
  CScoped(const CScoped&) = delete;
  CScoped& operator=(const CScoped&) = delete;
  CScoped(CScoped&& other) noexcept : m_Handle(other.Detach()) {}
  CScoped& operator=(CScoped&& other) noexcept {
    if (this != &other) Attach(other.Detach());
    return *this;
  }
  T Get() const { return m_Handle; }
  bool IsValid() const { return m_Handle != Traits::Invalid() && m_Handle != T(); }
  void Attach(T handle) { Close(); m_Handle = handle; }
  T Detach() { T h = m_Handle; m_Handle = Traits::Invalid(); return h; }
  void Close() {
    if (IsValid()) Traits::Close(m_Handle);
    m_Handle = Traits::Invalid();
  }

 private:
  T m_Handle = Traits::Invalid();
};

struct KernelTraits {
  using Type = HANDLE;
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct FileTraits {
  using Type = HANDLE;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct FindTraits {
  using Type = HANDLE;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { FindClose(h); }
};
struct KeyTraits {
  using Type = HKEY;
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY h) { RegCloseKey(h); }
};
struct GdiTraits {
  using Type = HGDIOBJ;
  static HGDIOBJ Invalid() { return nullptr; }
  static void Close(HGDIOBJ h) { DeleteObject(h); }
};

// A kernel object whose invalid value is NULL (processes, threads, events).
using CScopedHandle = CScoped<KernelTraits>;
// A file handle, whose invalid value is INVALID_HANDLE_VALUE.
using CScopedFile = CScoped<FileTraits>;
using CScopedFind = CScoped<FindTraits>;
using CScopedKey = CScoped<KeyTraits>;
using CScopedGdi = CScoped<GdiTraits>;

// Owns one reference of a COM interface.
template <typename T>
class CComPtr {
 public:
  CComPtr() = default;
  ~CComPtr() { Release(); }
  CComPtr(const CComPtr&) = delete;
  CComPtr& operator=(const CComPtr&) = delete;
  T* Get() const { return m_Ptr; }
  T* operator->() const { return m_Ptr; }
  T** Out() { Release(); return &m_Ptr; }
  void Release() { if (m_Ptr) m_Ptr->Release(); m_Ptr = nullptr; }

 private:
  T* m_Ptr = nullptr;
};

// COM for the current thread, for the lifetime of this object.
class CComInit {
 public:
  CComInit() : m_bOk(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~CComInit() { if (m_bOk) CoUninitialize(); }
  CComInit(const CComInit&) = delete;
  CComInit& operator=(const CComInit&) = delete;

 private:
  bool m_bOk;
};

// OLE for the current thread (the embedded browser needs it), for the lifetime of
// this object.
class COleInit {
 public:
  COleInit() : m_bOk(SUCCEEDED(OleInitialize(nullptr))) {}
  ~COleInit() { if (m_bOk) OleUninitialize(); }
  COleInit(const COleInit&) = delete;
  COleInit& operator=(const COleInit&) = delete;

 private:
  bool m_bOk;
};

// A window's device context (the screen's for no window), released with this object;
// Get() is null when none could be had.
class CScopedGetDC {
 public:
  explicit CScopedGetDC(HWND wnd) : m_Wnd(wnd), m_Dc(GetDC(wnd)) {}
  ~CScopedGetDC() { if (m_Dc) ReleaseDC(m_Wnd, m_Dc); }
  CScopedGetDC(const CScopedGetDC&) = delete;
  CScopedGetDC& operator=(const CScopedGetDC&) = delete;
  HDC Get() const { return m_Dc; }

 private:
  HWND m_Wnd;
  HDC m_Dc;
};

// An object selected into a device context, the one before it put back with this
// object. Later selections into the same context through Select() are undone too.
class CScopedSelectObject {
 public:
  CScopedSelectObject(HDC dc, HGDIOBJ object) : m_Dc(dc), m_Old(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~CScopedSelectObject() { if (m_Old) SelectObject(m_Dc, m_Old); }
  CScopedSelectObject(const CScopedSelectObject&) = delete;
  CScopedSelectObject& operator=(const CScopedSelectObject&) = delete;
  void Select(HGDIOBJ object) { if (m_Old && object) SelectObject(m_Dc, object); }

 private:
  HDC m_Dc;
  HGDIOBJ m_Old;
};
