/*
 * Shows a banner inside a host strip window in one of two forms. One is the system web browser
 * control, hosted by CBrowserSite, a minimal OLE container whose site, frame and UI handler all
 * report the strip's client area and keep the page free of borders, scroll bars and menus. The
 * other is a picture painted through a window subclass. Show picks the browser only for a
 * non-empty address, an available HTML engine (HtmlEngineInstalled, which looks for Wine's engine)
 * and a control that starts; otherwise it shows the picture. Close, also run by the destructor,
 * removes whichever form is active, and the subclass forgets the host when the window is
 * destroyed.
 */
#include "ui/WebBanner.h"

#include <commctrl.h>
#include <exdisp.h>
#include <mshtml.h>
#include <mshtmhst.h>
#include <ole2.h>

#include <algorithm>

#include "app/AppInfo.h"
#include "ui/HyperLink.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/System.h"
#include "util/Text.h"

// The container side of the browser control: its client site, in-place site and
// frame, and the UI handler that keeps a banner plain (no borders, scroll bars or
// context menu). Owned by the banner, which releases the browser before it goes:
// reference counts are not needed to keep it alive.
class CBrowserSite : public IOleClientSite,
                     public IOleInPlaceSite,
                     public IOleInPlaceFrame,
                     public IDocHostUIHandler {
 public:
  // `host` is the strip whose client rectangle becomes the browser's area for activation, resizing
  // and the window context.
  explicit CBrowserSite(HWND host) : m_Host(host) {}
  ~CBrowserSite() { Close(); }

  // Creates the browser as an OLE object, gives it this site, activates it in place over the host,
  // asks for IWebBrowser2 and navigates; any failing step returns false, and what was created is
  // released when the site is destroyed.
  bool Start(const std::wstring& url) {
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(m_Object.Out()))))
      return false;
    // Only the area at activation time; later sizes reach the object through Resize.
    RECT area = Area();
    if (FAILED(m_Object->SetClientSite(static_cast<IOleClientSite*>(this))) ||
        FAILED(m_Object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, m_Host,
                                &area)) ||
        FAILED(m_Object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(m_Browser.Out()))))
      return false;
    // Script errors of the page are the page's: never a box in front of the program.
    m_Browser->put_Silent(VARIANT_TRUE);
    // Navigate takes a BSTR, freed once the call returns.
    BSTR address = SysAllocString(url.c_str());
    // One empty VARIANT serves for flags, target frame, post data and headers: a plain navigation.
    VARIANT empty;
    VariantInit(&empty);
    HRESULT navigated = m_Browser->Navigate(address, &empty, &empty, &empty, &empty);
    SysFreeString(address);
    return SUCCEEDED(navigated);
  }

  // Does nothing before Start has created the object; otherwise sets both position and clip
  // rectangles to the host's current client area.
  void Resize() {
    CComPtr<IOleInPlaceObject> inPlace;
    if (!m_Object.Get() ||
        FAILED(m_Object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(inPlace.Out()))))
      return;
    RECT area = Area();
    inPlace->SetObjectRects(&area, &area);
  }

  // Stops navigation, drops the browser interface, closes the object without saving and detaches
  // this site before the last release. Each step checks for a held pointer, so a second call, as
  // from the destructor after an explicit Close, finds nothing to do.
  void Close() {
    if (m_Browser.Get()) m_Browser->Stop();
    m_Browser.Release();
    if (m_Object.Get()) {
      m_Object->Close(OLECLOSE_NOSAVE);
      m_Object->SetClientSite(nullptr);
    }
    m_Object.Release();
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    // Each interface is handed out through the base that declares it, so IUnknown always yields
    // the same pointer; IOleWindow goes to the in-place site and IOleInPlaceUIWindow to the frame.
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) *out = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == IID_IDocHostUIHandler) *out = static_cast<IDocHostUIHandler*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  // Fixed counts: no Release ever deletes the site, whose lifetime is the banner's unique_ptr.
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  // There is no container document to offer.
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (the site's and the frame's: both the banner strip)
  STDMETHODIMP GetWindow(HWND* out) override {
    *out = m_Host;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // This object is the frame, there is no separate document window, and position and clip are both
  // the host's client area; the frame window is the host's top-level window, with no accelerator
  // table.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** window, RECT* position, RECT* clip,
                                OLEINPLACEFRAMEINFO* info) override {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    *window = nullptr;
    *position = *clip = Area();
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(m_Host, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow and IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  // No space is given to toolbars or borders of the browser's own.
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE: the message is not translated here and goes on normally.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler: a plain strip, no menu of the browser's own.
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
  // No 3D border and no scroll bars, with the document in dialog style.
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_DIALOG;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  // S_OK means the host shows any menus and toolbars itself, which it does not, so none appear.
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  // A null key path leaves the browser on its default settings.
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override {
    *key = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetExternal(IDispatch** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  // S_FALSE with a null result: the address is used as given.
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    *out = nullptr;
    return S_FALSE;
  }
  // S_FALSE: the dragged or copied data is not replaced.
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override {
    *out = nullptr;
    return S_FALSE;
  }

 private:
  // The host's client rectangle, whose origin is the host's top-left corner.
  RECT Area() const {
    RECT area;
    GetClientRect(m_Host, &area);
    return area;
  }

  HWND m_Host;
  CComPtr<IOleObject> m_Object;
  CComPtr<IWebBrowser2> m_Browser;
};

namespace {

// The id names this subclass in both SetWindowSubclass and RemoveWindowSubclass.
const UINT_PTR kPictureSubclass = 0x5742;  // "WB"

// An engine unpacked below `folder`: "<version>\wine_gecko" in a prefix,
// "wine-gecko-<version>-<arch>" in the host's shared folder (a prefix always has an
// empty "plugin" folder there).
bool HoldsEngine(const std::wstring& folder) {
  StringList entries;
  g_file.ListFolders(folder, entries, false);
  for (const auto& listed : entries) {
    // Entries may end in a backslash; trimmed, GetFileName returns the folder's own name.
    std::wstring entry = TrimRightChars(listed, L"\\");
    std::wstring name = ToLower(g_file.GetFileName(entry));
    // The shared folder's layout is recognised by the name's beginning.
    if (StartsWith(name, L"wine-gecko") || StartsWith(name, L"wine_gecko")) return true;
    // The prefix layout: a version folder holding "wine_gecko".
    if (g_file.IsFolderExist(entry + L"\\wine_gecko")) return true;
  }
  return false;
}

}  // namespace

bool HtmlEngineInstalled() {
  // Outside Wine the system's engine is taken as present.
  if (!RunsUnderWine()) return true;
  // Wine finds its engine in the prefix, in the shared data folder of the host, or
  // where the registry points; without one it would show a download prompt.
  wchar_t windows[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  for (const std::wstring& folder : {std::wstring(windows) + L"\\system32\\gecko", std::wstring(windows) + L"\\syswow64\\gecko",
                                     std::wstring(L"\\\\?\\unix\\usr\\share\\wine\\gecko"),
                                     std::wstring(L"\\\\?\\unix\\opt\\wine\\share\\wine\\gecko")})
    if (HoldsEngine(folder)) return true;
  HKEY opened = nullptr;
  // No MSHTML key means no engine found anywhere.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\MSHTML", 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  CScopedKey key(opened);
  DWORD subkeys = 0;
  // Only the number of subkeys is read: any subkey counts as an installed engine, and no value is
  // checked.
  RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr);
  return subkeys > 0;
}

CWebBanner::CWebBanner() = default;

CWebBanner::~CWebBanner() { Close(); }

// A null host does nothing. An empty address goes straight to the picture, which then shows no
// hand cursor and ignores clicks.
void CWebBanner::Show(HWND host, const std::wstring& url) {
  if (!host) return;
  if (!url.empty() && HtmlEngineInstalled() && StartBrowser(host, url)) return;
  ShowPicture(host, url);
}

bool CWebBanner::StartBrowser(HWND host, const std::wstring& url) {
  // Removes a browser or picture shown before, so only one form is ever active.
  Close();
  m_Host = host;
  m_Url = url;
  // The browser's window lives inside the strip.
  SetWindowLongW(host, GWL_STYLE, GetWindowLongW(host, GWL_STYLE) | WS_CLIPCHILDREN);
  m_Site = std::make_unique<CBrowserSite>(host);
  if (m_Site->Start(url)) return true;
  // Destroying the site runs its Close, releasing a partly started object.
  m_Site.reset();
  return false;
}

void CWebBanner::ShowPicture(HWND host, const std::wstring& url) {
  Close();
  m_Host = host;
  m_Url = url;
  // Set before subclassing so that Close knows to remove the subclass.
  m_bPicture = true;
  // `this` rides along as the subclass data and comes back as `self` in PictureProc; Close, which
  // the destructor calls, removes the subclass before the banner goes.
  SetWindowSubclass(host, PictureProc, kPictureSubclass, reinterpret_cast<DWORD_PTR>(this));
  // A static reports clicks (and takes the pointer) only with the notify style.
  SetWindowLongW(host, GWL_STYLE, GetWindowLongW(host, GWL_STYLE) | SS_NOTIFY);
  // Erases and repaints the whole strip in the picture's look.
  InvalidateRect(host, nullptr, TRUE);
}

void CWebBanner::Resize() {
  if (m_Site) m_Site->Resize();
  // The picture's layout follows the strip's height, so a new size needs a full repaint.
  if (m_bPicture && m_Host) InvalidateRect(m_Host, nullptr, TRUE);
}

void CWebBanner::Close() {
  m_Site.reset();
  // The host may already be destroyed; WM_NCDESTROY then has already removed the subclass and
  // cleared m_Host.
  if (m_bPicture && m_Host && IsWindow(m_Host)) RemoveWindowSubclass(m_Host, PictureProc, kPictureSubclass);
  m_bPicture = false;
}

void CWebBanner::Paint(HWND wnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(wnd, &paint);
  RECT area;
  GetClientRect(wnd, &area);
  // A deep red that fades to the right, the program's title, and where a click leads.
  const int bands = 48;
  // Band i spans width*i/48 to width*(i+1)/48, so the bands tile without gaps: at 480 pixels band
  // 0 is 0 to 10 and band 47 is 470 to 480. Red falls from 178 to 84 while green rises from 28 to
  // 39 and blue from 36 to 59.
  for (int i = 0; i < bands; ++i) {
    RECT band = area;
    band.left = area.left + (area.right - area.left) * i / bands;
    band.right = area.left + (area.right - area.left) * (i + 1) / bands;
    CScopedGdi brush(CreateSolidBrush(RGB(178 - i * 2, 28 + i / 4, 36 + i / 2)));
    FillRect(dc, &band, static_cast<HBRUSH>(brush.Get()));
  }
  // The window's own font, which carries the interface's language, only larger.
  LOGFONTW font = {};
  // WM_GETFONT answers null when the window uses the system font; the default GUI font is measured
  // then.
  HGDIOBJ own = reinterpret_cast<HGDIOBJ>(SendMessageW(wnd, WM_GETFONT, 0, 0));
  GetObjectW(own ? own : GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
  int height = area.bottom - area.top;
  // Negative heights ask for that character height: a 60-pixel strip gives a 24-pixel bold title
  // and a 12-pixel address, at least 12 and 9.
  font.lfHeight = -std::max(12, height * 2 / 5);
  font.lfWeight = FW_BOLD;
  CScopedGdi title(CreateFontIndirectW(&font));
  font.lfHeight = -std::max(9, height / 5);
  font.lfWeight = FW_NORMAL;
  CScopedGdi small(CreateFontIndirectW(&font));
  SetBkMode(dc, TRANSPARENT);
  RECT text = area;
  text.left += 16;
  // The title takes the top two thirds, 16 pixels in from the left; the address fills the rest, so
  // in a 60-pixel strip rows 0 to 40 and 40 to 60.
  text.bottom = area.top + height * 2 / 3;
  {
    // The scoped selection puts the old font back when the block ends, before EndPaint; Select
    // switches to the small font within the same scope.
    CScopedSelectObject fonts(dc, title.Get());
    SetTextColor(dc, RGB(255, 215, 0));
    DrawTextW(dc, AppInfo.m_Title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    fonts.Select(small.Get());
    SetTextColor(dc, RGB(255, 255, 255));
    text.top = text.bottom;
    text.bottom = area.bottom;
    // DT_NOPREFIX shows an ampersand as itself; DT_END_ELLIPSIS cuts a long address at its end.
    DrawTextW(dc, m_Url.c_str(), -1, &text, DT_SINGLELINE | DT_TOP | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  EndPaint(wnd, &paint);
}

LRESULT CALLBACK CWebBanner::PictureProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  auto* banner = reinterpret_cast<CWebBanner*>(self);
  switch (msg) {
    case WM_PAINT:
      banner->Paint(wnd);
      return 0;
    case WM_ERASEBKGND:
      // Paint covers the whole area, so erasing first would only flicker.
      return 1;
    case WM_SETCURSOR:
      // Without an address the default cursor is left to the default processing.
      if (!banner->m_Url.empty()) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_LBUTTONUP:
      // The click is consumed whether or not there is an address.
      if (!banner->m_Url.empty()) OpenAddress(banner->m_Url);
      return 0;
    // The host is going: the subclass is removed and the host forgotten, so a later Close or
    // Resize leaves the dead window alone.
    case WM_NCDESTROY:
      RemoveWindowSubclass(wnd, PictureProc, kPictureSubclass);
      banner->m_bPicture = false;
      banner->m_Host = nullptr;
      break;
  }
  return DefSubclassProc(wnd, msg, wParam, lParam);
}
