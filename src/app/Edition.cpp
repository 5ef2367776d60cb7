// The edition table: captions and switches by edition code.
#include "app/AppInfo.h"
#include "app/Lang.h"
#include "util/Encrypt.h"
#include "util/Text.h"

namespace {

struct EditionRow {
  const wchar_t* code;
  const wchar_t* caption[kLangCount];  // by language; empty keeps the title
  bool branded;
  bool noMakerLinks;
  bool onlineLine;
  const wchar_t* buttonCaption;  // replaces both install captions
  const wchar_t* scrambledTag;   // edition tag of "agent" rows
  bool passwordGate;
  const wchar_t* providerWords;
  const wchar_t* receiverWords;
  const wchar_t* providerSuffix;
  const wchar_t* receiverSuffix;
  const wchar_t* receiverWord;
  const wchar_t* installReceiverWord;
  const wchar_t* signalReceiverWord;
  const wchar_t* providerMasks;
  const wchar_t* receiverMasks;
  bool marginRatio;
  bool noHelp;
  bool mainMode;  // the main-program edition: the EAs' console and their monitor
  const wchar_t* partnerPage;  // scrambled; what Contact us opens in a no-help edition
};

const wchar_t kDefaultCode[] = L"trykvd";
}  // namespace

extern const wchar_t kMainEditionCode[] = L"trymain";

namespace {

// Tried in this order; the first row whose code matches applies. The default row is first.
const EditionRow kEditions[] = {
    {kDefaultCode, {L"", L"", L""}, false, false, false, L"", L"", false, L"", L"", L"", L"", L"", L"", L"", L"",
     L"", false, false, false},
    {kMainEditionCode, {L"", L"", L""}, false, false, true, L"", L"", false, L"", L"", L"", L"", L"", L"", L"", L"",
     L"", false, false, true},
    {L"201801", {L"Orbis Trade Copier", L"Orbis跟单系统", L"Orbis跟單系統"}, true, true, false, L"", L"", true,
     L"master", L"slave", L" - 服务端", L" - 客户端", L"从单", L"安装从单系统", L"从单系统", L"Orbis*Master*.ex?",
     L"Orbis*Slave*.ex?", true, false, false},
    {L"209310", {L"", L"", L""}, false, false, true, L"安装", L"", false, L"", L"", L"", L"", L"", L"", L"", L"", L"",
     false, true, false, L"3F3559417ACBF4D3F30D311A5B8089B4C9F411650E7B92B182C9F91C6E5A6CCAB8D3EDF865354D7091"},
    {L"agent07", {L"", L"", L""}, true, false, false, L"", L"1626485F7DDCEBCB", false, L"", L"", L"", L"", L"", L"",
     L"", L"", L"", false, false, false},
};

const EditionRow& FindEdition(const std::wstring& code) {
  if (!code.empty())
    for (const auto& row : kEditions)
      if (code == row.code) return row;
  return kEditions[0];
}

}  // namespace

void ApplyEdition(CAppInfo& info) {
  const EditionRow& row = FindEdition(info.m_EditionCode);
  int lang = g_lang.GetIndex();
  info.m_Caption = (lang >= 0 && lang < kLangCount) ? row.caption[lang] : L"";
  info.m_bBranded = row.branded;
  info.m_bMakerLinks = !row.noMakerLinks;
  if (row.onlineLine) info.m_bOnlineLine = true;
  info.m_ProviderCaption = row.buttonCaption;
  info.m_ReceiverCaption = row.buttonCaption;
  if (*row.scrambledTag) info.m_EditionTag = row.scrambledTag;
  info.m_bPasswordGate = row.passwordGate;
  info.m_ProviderFileWords = row.providerWords;
  info.m_ReceiverFileWords = row.receiverWords;
  info.m_ProviderSuffix = row.providerSuffix;
  info.m_ReceiverSuffix = row.receiverSuffix;
  info.m_ReceiverWord = row.receiverWord;
  info.m_InstallReceiverWord = row.installReceiverWord;
  info.m_SignalReceiverWord = row.signalReceiverWord;
  info.m_ProviderMasks = row.providerMasks;
  info.m_ReceiverMasks = row.receiverMasks;
  info.m_bMarginRatio = row.marginRatio;
  info.m_bNoHelp = row.noHelp;
  info.m_PartnerUrl = row.partnerPage ? Unscramble(row.partnerPage) : L"";
  if (row.mainMode) {
    // The main program as built: its console and monitor, and no banner.
    info.m_bMainMode = true;
    info.m_bShowBanner = false;
  }

  // Only the "201" and "209" families carry a tag.
  std::wstring family = info.m_EditionCode.substr(0, 3);
  if (family != L"201" && family != L"209") info.m_EditionTag.clear();
  if (info.m_Caption.empty()) info.m_Caption = info.m_Title;
  if (info.m_ProviderCaption.empty()) info.m_ProviderCaption = g_lang.GetText(kTextInstallProvider);
  if (info.m_ReceiverCaption.empty()) info.m_ReceiverCaption = g_lang.GetText(kTextInstallReceiver);
}
