// The texts of the install worker and of the command line, in the three languages
// (English, Simplified, Traditional), by name.
#include "app/Lang.h"

namespace {

// Indexed [language][message]; entries line up by position across the three rows, so a new message
// goes at the same place in each language. The twelfth entry is empty in every language, so
// InstallMessage returns an empty text for it.
const wchar_t* const kInstallMessages[kLangCount][kMsgCount] = {
    {L"Please log in to your account first and then install the trade copier system.", L"Installation file not found!",
     L"Install completed!", L"Please restart the MT4 to make it take effect!", L"Installed EA:", L"Installed Indicators:",
     L"Installed Templates:", L"Failed to install",
     L"Please reload the installed EA or indicators to make it take effect!", L"Invalid running path!",
     L"Please close the running MT4 terminal, and then try again!", L"",
     L"Please run the terminal to initialize settings!"},
    {L"请先登录交易账号后再安装!", L"没有安装文件!", L"安装完成!", L"需要重启交易软件后才能生效!", L"安装的EA:",
     L"安装的指标:", L"安装的模板:", L"安装失败", L"请重新加载安装的EA或指标，以使更新生效!", L"无效的运行路径!",
     L"请关闭MT4软件后再安装!", L"", L"请先运行一次交易软件后再安装!"},
    {L"請先登錄交易賬號，然後再運行跟單系統!", L"沒有安裝文件!", L"安裝完成!", L"需要重啓交易軟件後才能生效!",
     L"安裝的EA:", L"安裝的指標:", L"安裝的模板:", L"安裝失敗", L"請重新加載安裝的EA或指標，以使更新生效!",
     L"無效的運行路徑!", L"請關閉MT4軟件後再安裝!", L"", L"請先運行一次MT4軟件後再安裝!"},
};

// Indexed [text][language], the other way round from kInstallMessages; rows follow ConsoleTextId's
// order and each row holds English, Simplified and Traditional. Rows with "%d" take the same
// number of arguments, in the same order, in every language; the singular and plural summary rows
// are separate entries for the caller to choose. The header row holds eight tab-separated column
// names in the same order in each language. The usage text's exit codes 0 to 3 are documented in
// all three languages alike.
const wchar_t* const kConsoleTexts[][kLangCount] = {
    {L"Usage: InstallerCmd <command> [terminal folders...] [options]\n"
     L"Commands:\n"
     L"  list [folders...]         the terminals of the stored list, or the folders named (--search: search the drives first)\n"
     L"  install provider|receiver install the copier's role\n"
     L"  uninstall                 remove the copier\n"
     L"  update                    bring an older copier up to date (--force: reinstall every role)\n"
     L"  check [folders...]        does the copier run: each terminal's health from its journals (exit code 1: not everywhere)\n"
     L"  help, --help, -h, /?      this text;  --version  the program's and the copier's versions\n"
     L"Terminals: the folders named, --all for every listed terminal, else the ticked ones.\n"
     L"Options: --dry-run  --restart  --restart-delay SECONDS  --wait SECONDS (default 10)\n"
     L"         --dll-must-load (skip a terminal where the copier's DLL would not load)\n"
     L"         --json  --main  --lang en|zh-CN|zh-TW\n"
     L"Exit code: 0 every terminal done or nothing to do, 1 a terminal failed, 2 the command was not\n"
     L"understood, 3 another program of ours (the window or a command line) is working on the terminals.",
     L"用法: InstallerCmd <命令> [交易软件目录...] [选项]\n"
     L"命令:\n"
     L"  list [目录...]            列出已保存的交易软件, 或指定的目录 (--search: 先搜索磁盘)\n"
     L"  install provider|receiver 安装喊单或跟单系统\n"
     L"  uninstall                 卸载跟单系统\n"
     L"  update                    更新旧版跟单系统 (--force: 全部重新安装)\n"
     L"  check [目录...]           检查跟单系统是否在运行: 根据日志判断各交易软件的运行状况 (退出码 1: 有未运行的)\n"
     L"  help, --help, -h, /?      显示本说明;  --version  程序和跟单系统的版本\n"
     L"交易软件: 指定的目录, --all 表示列表中的全部, 否则为已勾选的。\n"
     L"选项: --dry-run  --restart  --restart-delay 秒数  --wait 秒数 (默认 10)\n"
     L"      --dll-must-load (跟单系统的DLL无法加载时跳过该交易软件)\n"
     L"      --json  --main  --lang en|zh-CN|zh-TW\n"
     L"退出码: 0 全部成功或无事可做, 1 有失败, 2 命令无法识别, 3 本程序的其他实例(窗口或命令行)正在处理交易软件。",
     L"用法: InstallerCmd <命令> [交易軟體目錄...] [選項]\n"
     L"命令:\n"
     L"  list [目錄...]            列出已儲存的交易軟體, 或指定的目錄 (--search: 先搜尋磁碟)\n"
     L"  install provider|receiver 安裝喊單或跟單系統\n"
     L"  uninstall                 卸載跟單系統\n"
     L"  update                    更新舊版跟單系統 (--force: 全部重新安裝)\n"
     L"  check [目錄...]           檢查跟單系統是否在執行: 根據日誌判斷各交易軟體的執行狀況 (結束碼 1: 有未執行的)\n"
     L"  help, --help, -h, /?      顯示本說明;  --version  程式和跟單系統的版本\n"
     L"交易軟體: 指定的目錄, --all 表示列表中的全部, 否則為已勾選的。\n"
     L"選項: --dry-run  --restart  --restart-delay 秒數  --wait 秒數 (預設 10)\n"
     L"      --dll-must-load (跟單系統的DLL無法載入時略過該交易軟體)\n"
     L"      --json  --main  --lang en|zh-CN|zh-TW\n"
     L"結束碼: 0 全部成功或無事可做, 1 有失敗, 2 命令無法識別, 3 本程式的其他實例(視窗或命令列)正在處理交易軟體。"},
    {L"No terminal chosen, nothing to do: name their folders, use --all, or tick them in the window.",
     L"没有选择交易软件, 无事可做: 请指定目录, 使用 --all, 或在窗口中勾选。",
     L"沒有選擇交易軟體, 無事可做: 請指定目錄, 使用 --all, 或在視窗中勾選。"},
    {L"Not a MetaTrader terminal folder", L"不是MT交易软件目录", L"不是MT交易軟體目錄"},
    {L"%d terminals: %d done, %d failed", L"%d 个交易软件: %d 个成功, %d 个失败", L"%d 個交易軟體: %d 個成功, %d 個失敗"},
    {L"dry run, nothing was written. %d terminals: %d would be done, %d would fail",
     L"试运行, 未写入任何文件。%d 个交易软件: %d 个将成功, %d 个将失败",
     L"試執行, 未寫入任何檔案。%d 個交易軟體: %d 個將成功, %d 個將失敗"},
    {L"up to date", L"已是最新", L"已是最新"},
    {L"folder\tkind\tdata folder\taccount\trole\tcopier version\trunning\thealth",
     L"目录\t类型\t数据目录\t账号\t角色\t跟单系统版本\t运行\t运行状况",
     L"目錄\t類型\t資料目錄\t帳號\t角色\t跟單系統版本\t執行\t執行狀況"},
    {L"Not understood: ", L"无法识别: ", L"無法識別: "},
    {L"%d terminal: %d done, %d failed", L"%d 个交易软件: %d 个成功, %d 个失败", L"%d 個交易軟體: %d 個成功, %d 個失敗"},
    {L"dry run, nothing was written. %d terminal: %d would be done, %d would fail",
     L"试运行, 未写入任何文件。%d 个交易软件: %d 个将成功, %d 个将失败",
     L"試執行, 未寫入任何檔案。%d 個交易軟體: %d 個將成功, %d 個將失敗"},
    {L"the copier is not installed", L"未安装跟单系统", L"未安裝跟單系統"},
    {L"would install", L"将安装", L"將安裝"},
    {L"would remove the copier", L"将卸载跟单系统", L"將卸載跟單系統"},
    {L"would update", L"将更新", L"將更新"},
    {L"Another program of ours (the window or a command line) is working on the terminals; nothing was done. "
     L"Try again later, or wait longer with --wait SECONDS.",
     L"本程序的其他实例(窗口或命令行)正在处理交易软件, 未做任何操作。请稍后再试, 或用 --wait 秒数 等待更久。",
     L"本程式的其他實例(視窗或命令列)正在處理交易軟體, 未做任何操作。請稍後再試, 或用 --wait 秒數 等待更久。"},
    {L"The log could not be written:", L"无法写入日志:", L"無法寫入日誌:"},
    {L"The lock beside the list of terminals could not be opened:", L"无法打开交易软件列表旁的锁文件:",
     L"無法開啟交易軟體清單旁的鎖定檔:"},
    {L"a job on this terminal was ended midway; the next install, uninstall or update finishes it first",
     L"此交易软件上有被中断的任务; 下一次安装、卸载或更新会先完成它",
     L"此交易軟體上有被中斷的任務; 下一次安裝、卸載或更新會先完成它"},
};

}  // namespace

// Returns a copy of the table entry for the current language.
std::wstring InstallMessage(InstallMessageId id) {
  int lang = g_lang.GetIndex();
  // An out-of-range language or id gives an empty text, never a read beyond the table.
  if (lang < 0 || lang >= kLangCount || id < 0 || id >= kMsgCount) return std::wstring();
  return kInstallMessages[lang][id];
}

// Unlike InstallMessage, a bad language falls back to English rather than giving an empty text.
std::wstring ConsoleText(ConsoleTextId id) {
  int lang = g_lang.GetIndex();
  // Example: an index of 3 or -1 reads the English column.
  if (lang < 0 || lang >= kLangCount) lang = kLangEnglish;
  // Only the language is checked; id indexes the rows directly, so it must be a valid
  // ConsoleTextId.
  return kConsoleTexts[id][lang];
}
