// A test program's calendar: a test sets the journal's date by writing it, "YYYY-MM-DD", to the
// file VELUMETRA_TEST_DATE_FILE names, read again at each flash, so one run may pass midnight at
// the test's word. Only a program built SETTABLE_DATE reads it; the shipped one never does.
#pragma once

#include "services/journal/calendar_day.hpp"

namespace velumetra::shell {

inline constexpr const char* kTestDateFileVariable = "VELUMETRA_TEST_DATE_FILE";

// The date that file holds; the local calendar's when no file is named or it holds no date.
services::journal::Day settable_today();

}  // namespace velumetra::shell
