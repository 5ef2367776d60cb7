// g_lang: the interface texts of the three languages and the language index.
#pragma once
#include <cstddef>
#include <string>

#include "app/TextIds.h"

enum RoleNameId { kNameProvider, kNameReceiver, kNameProviderFolder, kNameReceiverFolder };

enum UiLanguage { kLangEnglish = 0, kLangSimplified = 1, kLangTraditional = 2, kLangCount = 3 };

// One index of the interface table: English, Simplified and Traditional Chinese.
struct UiTextRow {
  int index;
  const wchar_t* text[kLangCount];
};
// One index of the product table, each text scrambled.
using ProductTextRow = UiTextRow;

extern const UiTextRow kUiTextRows[];
extern const size_t kUiTextRowCount;
extern const ProductTextRow kProductTextRows[];
extern const size_t kProductTextRowCount;

class CLang {
 public:
  static const int kUiTexts = 300;
  static const int kProductTexts = 120;

  // Fills both tables and sets the index to English.
  void Init();
  int GetIndex() const { return m_Index; }
  void SetIndex(int index) { m_Index = index; }

  // A text of the current language; empty for an index out of range.
  std::wstring GetText(UiText index) const { return GetText(index, m_Index); }
  // A text of a given language: an empty Traditional entry falls back to the
  // Simplified one; "\n" written as two characters becomes a line break.
  std::wstring GetText(UiText index, int language) const;
  // Replaces an entry of the current language only.
  void SetText(UiText index, const std::wstring& text);
  // A name in the copier's files that the text table holds: the role words in the
  // EAs' file names and in stored roles, and the installation set's role folders.
  // Names the program looks for, not texts to show.
  std::wstring RoleName(RoleNameId id) const { return RoleName(id, m_Index); }
  std::wstring RoleName(RoleNameId id, int language) const;
  // A product text of the current language, unscrambled, with the same rules.
  std::wstring GetProductText(ProductText index) const;

 private:
  int m_Index = 0;
  std::wstring m_Ui[kLangCount][kUiTexts];
  std::wstring m_Product[kLangCount][kProductTexts];
};

extern CLang g_lang;

// An install worker's message in the current language.
std::wstring InstallMessage(InstallMessageId id);
// A text of the command line in the current language.
std::wstring ConsoleText(ConsoleTextId id);

// Replaces every "{0}" (and "{1}") of a text by plain substitution.
std::wstring FillPlaceholders(const std::wstring& text, const std::wstring& first,
                              const std::wstring& second = std::wstring());
