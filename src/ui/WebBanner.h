// CWebBanner: the strip below the buttons that shows the maker's banner page in
// the system's web browser control, hosted by a small OLE container of our own.
// Where the browser or its HTML engine is missing (a Wine prefix without one), or
// would stop start-up with a prompt of its own, the strip paints our own banner
// picture instead and a click on it opens the banner address.
#pragma once
#include <windows.h>
#include <memory>
#include <string>

class CBrowserSite;

// Whether a web page can be shown without first installing an engine: always on
// Windows; under Wine only when its HTML engine is installed, since touching a
// missing one asks the user to download it.
bool HtmlEngineInstalled();

class CWebBanner {
 public:
  CWebBanner();
  ~CWebBanner();
  CWebBanner(const CWebBanner&) = delete;
  CWebBanner& operator=(const CWebBanner&) = delete;

  // Shows `url` in the static control `host`: in the browser when one can be shown,
  // else as our own picture.
  void Show(HWND host, const std::wstring& url);
  // Starts the browser control in `host` and opens `url`; false (and nothing left
  // behind) when the control cannot be created or activated.
  bool StartBrowser(HWND host, const std::wstring& url);
  // Our own picture in `host`, opening `url` when clicked.
  void ShowPicture(HWND host, const std::wstring& url);
  // Fits the browser to its host after the host moved or changed size.
  void Resize();
  // Closes the browser (before its host window goes).
  void Close();

  bool HasBrowser() const { return m_Site != nullptr; }
  bool ShowsPicture() const { return m_bPicture; }
  const std::wstring& Url() const { return m_Url; }

 private:
  static LRESULT CALLBACK PictureProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
  void Paint(HWND wnd);

  HWND m_Host = nullptr;
  std::wstring m_Url;
  std::unique_ptr<CBrowserSite> m_Site;
  bool m_bPicture = false;
};
