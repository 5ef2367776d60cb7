// The product profile: which product and edition this program is, where its data
// lives, and which optional parts run. One global record, AppInfo, filled during
// static initialisation and read-only afterwards (except the fields the main
// window's start-up sets: the version override, m_CmdArg and the captions).
#pragma once
#include <string>

struct CAppInfo {
  bool m_bInfoSet = false;
  bool m_bWebReady = false;
  std::wstring m_Title;
  std::wstring m_TitleVer;
  std::wstring m_AboutLine;
  int m_DataDirType = 2;
  std::wstring m_ProgramDir;
  std::wstring m_DataDir;
  std::wstring m_DataSubDir;
  bool m_bLogInSubDir = false;
  std::wstring m_HomeUrl;
  std::wstring m_AboutUrl;
  std::wstring m_HelpUrl;
  std::wstring m_EditionTag;
  std::wstring m_BrandDir;
  std::wstring m_ShortName;
  std::wstring m_BaseDir;
  std::wstring m_ProductDir;
  std::wstring m_TempDir;
  std::wstring m_DocDir;
  std::wstring m_AppDataDir;
  std::wstring m_LocalAppDataDir;
  std::wstring m_EditionCode;
  std::wstring m_Version;
  std::wstring m_FileVersion;
  std::wstring m_Email;
  std::wstring m_ChatId;
  std::wstring m_ProductID;
  std::wstring m_BannerUrl;
  std::wstring m_BuildVersion;
  std::wstring m_AppDir;
  std::wstring m_CmdArg;
  bool m_bBranded = false;
  bool m_bMainMode = false;
  bool m_bShowBanner = false;
  bool m_bMakerLinks = false;
  bool m_bMainExtras = false;
  bool m_bOnlineLine = false;
  std::wstring m_Caption;
  std::wstring m_ProviderCaption;
  std::wstring m_ReceiverCaption;
  std::wstring m_Section;

  // Edition columns read by the main window, the installation set and the list.
  bool m_bPasswordGate = false;
  std::wstring m_ProviderFileWords;   // extra file-name words for role 1, "|"-separated
  std::wstring m_ReceiverFileWords;   // extra file-name words for role 2
  std::wstring m_ProviderSuffix;      // caption suffixes in main-program mode
  std::wstring m_ReceiverSuffix;
  // An edition's own words for the receiver, its install button and its folder
  // (kTextReceiver, kTextInstallReceiver, kTextSignalReceiver); empty: the table's.
  std::wstring m_ReceiverWord;
  std::wstring m_InstallReceiverWord;
  std::wstring m_SignalReceiverWord;
  std::wstring m_ProviderMasks;       // replacement EA file masks per role
  std::wstring m_ReceiverMasks;
  bool m_bMarginRatio = false;
  bool m_bNoHelp = false;
  std::wstring m_PartnerUrl;          // a no-help edition's own contact page
};

extern CAppInfo AppInfo;

// The edition code this program was built as: "trykvd" for the default edition,
// "trymain" for the main-program edition.
extern const wchar_t kBuildEdition[];
// The edition code of the main-program edition.
extern const wchar_t kMainEditionCode[];

// Builds the whole profile (every step, in order) into `info`, as the edition
// `editionCode` (the build's own when null).
void InitProfile(CAppInfo& info, const wchar_t* editionCode = nullptr);
// The data folders from m_DataDirType, m_BrandDir, m_ShortName and the user folders;
// an unknown type shows "INVDATADIRTYPE" and leaves m_DataDir empty.
void ComputeDataFolders(CAppInfo& info);
// Applies the edition table row of m_EditionCode (the default row for an empty
// or the default code), then fills the captions that the row left empty.
void ApplyEdition(CAppInfo& info);
// Title, About line and contact values; does its work once.
void SetAppInfo(CAppInfo& info);
// Web addresses and the unscrambling of contact values; does its work once.
void PrepareWebFields(CAppInfo& info);
// Shows `version` as the program's version (from the settings file).
void OverrideVersion(CAppInfo& info, const std::wstring& version);

// A web field as stored: plain when it holds a ".", else scrambled; joined to the
// home page unless it is the home page itself.
std::wstring PrepareWebAddress(const std::wstring& home, const std::wstring& stored);
// home + "/" + path with separators folded; the "://" after the scheme survives.
std::wstring JoinWebAddress(const std::wstring& home, const std::wstring& path);
