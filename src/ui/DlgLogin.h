// CDlgLogin: the start password of the editions that ask for one (template 161).
#pragma once
#include <string>

#include "ui/Dialog.h"

class CDlgLogin : public CDialog {
 public:
  CDlgLogin();
  bool Passed() const { return m_bPassed; }
  // The OK button: checks the password typed; true when it was right.
  bool TryPassword(const std::wstring& typed);

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code) override;

 private:
  bool m_bPassed = false;
};
