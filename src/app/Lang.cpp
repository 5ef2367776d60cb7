/*
 * Fills and reads g_lang's two tables: Init copies the compiled rows into per-language arrays, and
 * every lookup goes through Pick, which checks ranges, falls back from Traditional to Simplified,
 * unscrambles product texts and turns the two characters "\n" into a line break.
 */
#include "app/Lang.h"

#include "util/Encrypt.h"
#include "util/Text.h"

namespace {

// The lookup both tables share.
template <size_t N>
std::wstring Pick(const std::wstring (&table)[kLangCount][N], int index, int language, bool scrambled) {
  if (language < 0 || language >= kLangCount || index < 0 || static_cast<size_t>(index) >= N) return std::wstring();
  std::wstring text = table[language][index];
  // Only an empty Traditional entry falls back; empty English or Simplified entries stay empty.
  if (text.empty() && language == kLangTraditional) text = table[kLangSimplified][index];
  // Unscrambling follows the fallback, so a borrowed Simplified product text is unscrambled too.
  if (scrambled) text = Unscramble(text);
  return ReplaceAll(text, L"\\n", L"\n");
}

template <size_t N>
void Fill(std::wstring (&table)[kLangCount][N], const UiTextRow* rows, size_t count) {
  // Clearing first means a second Init also drops any SetText changes.
  for (auto& language : table)
    for (auto& entry : language) entry.clear();
  for (size_t r = 0; r < count; ++r) {
    // Rows with an out-of-range index are skipped; for a duplicate index the later row wins.
    if (rows[r].index < 0 || static_cast<size_t>(rows[r].index) >= N) continue;
    for (int lang = 0; lang < kLangCount; ++lang) table[lang][rows[r].index] = rows[r].text[lang];
  }
}

}  // namespace

void CLang::Init() {
  Fill(m_Ui, kUiTextRows, kUiTextRowCount);
  Fill(m_Product, kProductTextRows, kProductTextRowCount);
  m_Index = kLangEnglish;
}

std::wstring CLang::GetText(UiText index, int language) const { return Pick(m_Ui, index, language, false); }

std::wstring CLang::RoleName(RoleNameId id, int language) const {
  // Indexed by RoleNameId, so this order must follow the enum's.
  static const UiText kTexts[] = {kTextProvider, kTextReceiver, kTextSignalProvider, kTextSignalReceiver};
  return GetText(kTexts[id], language);
}

void CLang::SetText(UiText index, const std::wstring& text) {
  // Changes the current language only, and ignores the change while the language index is out of
  // range.
  if (m_Index < 0 || m_Index >= kLangCount || index < 0 || index >= kUiTexts) return;
  m_Ui[m_Index][index] = text;
}

std::wstring CLang::GetProductText(ProductText index) const { return Pick(m_Product, index, m_Index, true); }

std::wstring FillPlaceholders(const std::wstring& text, const std::wstring& first, const std::wstring& second) {
  return ReplaceAll(ReplaceAll(text, L"{0}", first), L"{1}", second);
}
