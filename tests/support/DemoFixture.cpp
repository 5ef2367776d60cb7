/*
 * Gives each test a demo machine in its own temporary folder: SetUp copies the global AppInfo
 * aside, redirects its application-data folder and clears its command arguments before building,
 * and TearDown puts the copy back. The finders return the first matching terminal, else the first
 * terminal.
 */
#include "DemoFixture.h"

#include "util/FileCtrl.h"

void DemoFixture::SetUp() {
  m_Saved = AppInfo;
  AppInfo.m_AppDataDir = AppData();
  AppInfo.m_CmdArg.clear();
  ASSERT_TRUE(BuildDemoMachine(Root(), AppData(), Sources(), machine));
}

void DemoFixture::TearDown() { AppInfo = m_Saved; }

DemoSources DemoFixture::Sources() { return {g_file.GetAppFolder()}; }

const DemoTerminal& DemoFixture::Terminal(int kind) const {
  for (const auto& t : machine.terminals)
    if (t.kind == kind && !t.dataDir.empty()) return t;
  return machine.terminals.front();
}

const DemoTerminal& DemoFixture::Portable() const {
  for (const auto& t : machine.terminals)
    if (t.portable) return t;
  return machine.terminals.front();
}

const DemoTerminal& DemoFixture::OldLayout() const {
  for (const auto& t : machine.terminals)
    if (t.oldLayout) return t;
  return machine.terminals.front();
}
