#pragma once

// The game's own fixed texts and values that no outside contract names: kept in one place so that
// the screens, reports and tests that share one read it from here.
namespace Game::GameNames
{

// --- The calendar week stamp of the analytics events ---

// Between the week-numbering year and the week: "2015-W53"; weeks 1 to 9 take the second form, so
// every stamp has two week digits ("2016-W01") and the stamps sort as texts.
inline constexpr const char* kWeekSeparator = "-W";
inline constexpr const char* kShortWeekSeparator = "-W0";

} // namespace Game::GameNames
