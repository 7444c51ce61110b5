#pragma once

#include <cstdint>

// The game's own fixed names and values that no table or scene supplies: the meanings of the scene
// mode, the identifiers the statistics count and the rating dialog's key. Kept in one place so that
// scenes, tests and the components agree on them.
namespace Game::GameNames
{

// --- Scene mode ---

// What a scene is doing with its bridge: played, or saved by the automatic bridge saving. The
// setters and views of a scene compare against these.
inline constexpr int32_t kSceneModePlay = 0;
inline constexpr int32_t kSceneModeBridgeSaving = 1;

// --- Statistics ---

// The destroyed object whose every destruction counts in statistic 5.
inline constexpr const char* kStatisticsCountedObjectId = "Barrel";
// The level in which every vehicle explosion counts in statistic 2.
inline constexpr const char* kStatisticsCountedLevelId = "1-1";

// --- Rating dialog ---

// The user interface's keyed value that shows the rating dialog, and the value that shows it.
inline constexpr const char* kRatingDialogKey = "Dialog";
inline constexpr const char* kRatingDialogShownValue = "RatingDialog";
// The store kind of the store-page settings that has no store page to rate on.
inline constexpr int32_t kNoStorePageKind = 99;

} // namespace Game::GameNames
