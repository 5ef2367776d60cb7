// CDlgAbout: the About box (template 100) that Contact us opens: the program's
// title and the maker's line as links, the e-mail and messenger contacts, and a
// picture for the Chinese or the English interface.
#pragma once
#include "ui/Dialog.h"
#include "ui/HyperLink.h"

class CDlgAbout : public CDialog {
 public:
  CDlgAbout();

  CHyperLink& TitleLink() { return m_TitleLink; }
  CHyperLink& LineLink() { return m_LineLink; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code) override;
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  CHyperLink m_LineLink;   // control 1048: the maker's line, opens the home page
  CHyperLink m_TitleLink;  // control 1049: the program's title, opens the About page
};
