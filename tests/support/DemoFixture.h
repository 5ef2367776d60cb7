// A demo machine in a temporary folder: terminals below Root(), data folders under
// the application-data folder that the profile points to for the test's length.
#pragma once
#include <gtest/gtest.h>

#include "DemoMachine.h"
#include "TestFolder.h"
#include "app/AppInfo.h"

class DemoFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The first demo terminal of a kind with a data folder.
  const DemoTerminal& Terminal(int kind) const;
  const DemoTerminal& Portable() const;
  const DemoTerminal& OldLayout() const;

  std::wstring Root() const { return dir / L"C\\"; }
  std::wstring AppData() const { return dir / L"AppData\\Roaming\\"; }
  // The folder of the stand-in programs (beside the test program).
  static DemoSources Sources();

  CTestFolder dir;
  DemoMachine machine;

 private:
  CAppInfo m_Saved;
};
