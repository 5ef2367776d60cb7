// docs/ea-protocol.md's worked examples are what the stand-in EA posts, byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include "EaReports.h"
#include "ui/TerminalListView.h"
#include "util/Text.h"

namespace {

// Resource number of the protocol document, embedded in the test executable as raw data.
const int kProtocolResource = 990;

std::wstring ProtocolText() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kProtocolResource), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return std::wstring();
  // The resource is not null-terminated, so its length comes from SizeofResource, and the bytes
  // are read as UTF-8.
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  return ToWide(std::string(bytes, SizeofResource(nullptr, found)), CP_UTF8);
}

struct Example {
  std::wstring terminal, time, step, report;
};

// The "```example" blocks: terminal, time, step and the report they give.
std::vector<Example> Examples(const std::wstring& text) {
  std::vector<Example> examples;
  bool inBlock = false;
  Example current;
  // Carriage returns are removed so that CRLF lines compare equal to the fence strings.
  for (std::wstring line : Split(ReplaceAll(text, L"\r", L""), L'\n')) {
    if (line == L"```example") {
      inBlock = true;
      // Cleared for each block so that a key missing from a block does not carry over from the one
      // before.
      current = Example();
    } else if (inBlock && line == L"```") {
      inBlock = false;
      examples.push_back(current);
    } else if (inBlock) {
      size_t colon = line.find(L": ");
      // Lines without ": " are passed over; the value is everything after the first ": ", so a
      // report that itself contains ": " stays whole.
      if (colon == std::wstring::npos) continue;
      std::wstring name = line.substr(0, colon), value = line.substr(colon + 2);
      if (name == L"terminal") current.terminal = value;
      if (name == L"time") current.time = value;
      if (name == L"step") current.step = value;
      if (name == L"report") current.report = value;
    }
  }
  return examples;
}

}  // namespace

TEST(EaProtocol, WorkedExamplesAreWhatTheStandInPosts) {
  std::vector<Example> examples = Examples(ProtocolText());
  std::wstring types;
  for (const auto& e : examples) {
    SCOPED_TRACE(e.step);
    ASSERT_FALSE(e.report.empty());
    EXPECT_EQ(ReportOfStep(e.step, e.time, TerminalKey(e.terminal)), e.report);
    // The report's kind is its second '@' field, so "a@status@b" adds "status ". The trailing
    // space makes the check below match whole kind names only.
    types += Split(e.report, L'@')[1] + L" ";
  }
  // One example per kind of report.
  for (const wchar_t* type : {L"acinfo", L"status", L"signal", L"logout", L"eamismatch", L"minappver", L"mineaver"})
    EXPECT_TRUE(Contains(types, std::wstring(type) + L" ")) << type;
}
