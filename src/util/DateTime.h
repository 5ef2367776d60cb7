// The program's date-time texts: "%Y-%m-%d %H:%M:%S" in local time.
#pragma once
#include <windows.h>
#include <string>

// The current local time as "2024-05-01 09:30:05".
std::wstring NowText();
// A local time as "%Y-%m-%d %H:%M:%S".
std::wstring DateTimeText(const SYSTEMTIME& time);
// Reads "Y-M-D", "Y-M-D H:M" or "Y-M-D H:M:S" ("-", "/" or "." between the date's
// parts); false for anything else or an impossible date or time.
bool ParseDateTime(const std::wstring& text, SYSTEMTIME& time);
// "YYYYMMDD" of the day before the day `day` ("YYYYMMDD"); empty when `day` is no date.
std::wstring DayBefore(const std::wstring& day);
// Whole seconds from `first` to `second` (negative when the second is earlier).
// 0 when either is empty; 11111 when either cannot be read or lies before 1950.
long long SecondsBetween(const std::wstring& first, const std::wstring& second);
