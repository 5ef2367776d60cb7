// CDialog: a dialog from a template, with its messages routed to member
// functions. Runs modally with a message loop of its own (so keys can be filtered
// before the dialog sees them), or modeless, as the GUI tests create it.
#pragma once
#include <windows.h>

// Registers the common controls the windows use (the list view among them).
void InitAppControls();
// The width of a control's text (its first 255 characters) in its font, in pixels.
int ControlTextWidth(HWND control);

class CDialog {
 public:
  explicit CDialog(int templateId) : m_TemplateId(templateId) {}
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Runs the dialog until EndDialog; its result (-1 when it could not be created).
  INT_PTR DoModal(HWND parent = nullptr);
  // Creates the dialog without a loop of its own; false when it could not be created.
  bool Create(HWND parent = nullptr);
  // Ends the dialog: the modal loop returns `result`; a modeless dialog is destroyed.
  void EndDialog(INT_PTR result);
  bool IsEnded() const { return m_bEnded; }
  INT_PTR Result() const { return m_Result; }
  HWND Handle() const { return m_Wnd; }
  HWND Item(int id) const { return GetDlgItem(m_Wnd, id); }

  // What the dialog's loop does with one message: filter, dialog keys, dispatch.
  void ProcessMessage(MSG& msg);

 protected:
  // Return true when the message was handled and must not be dispatched.
  virtual bool PreTranslateMessage(MSG& msg) { return false; }
  virtual BOOL OnInitDialog() { return TRUE; }
  // Return true when handled.
  virtual bool OnCommand(int id, int code) { return false; }
  virtual bool OnNotify(NMHDR* header, LRESULT& result) { return false; }
  // Any other message; return true when handled, with `result` as the dialog procedure's answer.
  virtual bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& result) { return false; }

  HWND m_Wnd = nullptr;

 private:
  static INT_PTR CALLBACK DialogProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  int m_TemplateId;
  bool m_bModal = false;
  bool m_bEnded = false;
  INT_PTR m_Result = 0;
};
