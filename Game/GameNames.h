#pragma once

#include <cstdint>

// The game's own fixed texts and values that no outside contract, table or scene supplies: kept in
// one place so that the screens, reports, scenes, tests and components that share one agree on it.
namespace Game::GameNames
{

// --- The calendar week stamp of the analytics events ---

// Between the week-numbering year and the week: "2015-W53"; weeks 1 to 9 take the second form, so
// every stamp has two week digits ("2016-W01") and the stamps sort as texts.
inline constexpr const char* kWeekSeparator = "-W";
inline constexpr const char* kShortWeekSeparator = "-W0";

// --- Scenes ---

// The menu scene, which the start-up, the loader and the calibration screen load by name.
inline constexpr const char* kMenuSceneName = "Menu";

// --- Scene mode ---

// What a scene is doing with its bridge: played, or saved by the automatic bridge saving. The
// setters and views of a scene compare against these.
inline constexpr int32_t kSceneModePlay = 0;
inline constexpr int32_t kSceneModeBridgeSaving = 1;

// --- Statistics ---

// The destroyed object whose every destruction counts in statistic 5.
inline constexpr const char* kStatisticsCountedObjectId = "Barrel";
// The level in which every vehicle explosion counts in statistic 2.
inline constexpr const char* kStatisticsCountedLevelId = "W1L1";

// --- Rating dialog ---

// The user interface's keyed value that shows the rating dialog, and the value that shows it.
inline constexpr const char* kRatingDialogKey = "Dialog";
inline constexpr const char* kRatingDialogShownValue = "RatingDialog";
// The store kind of the store-page settings that has no store page to rate on.
inline constexpr int32_t kNoStorePageKind = 99;

// --- Camera region ---

// The two level objects whose heights bound the building camera's region from above and below.
inline constexpr const char* kCameraRegionTopName = "CameraRegionTop";
inline constexpr const char* kCameraRegionBottomName = "CameraRegionBottom";

// --- The level's end: result sounds, the fail zone ---

// The sounds of a finished run: won, failed, the result figures counting up, one figure done, and
// a new best score.
inline constexpr const char* kLevelWonSound = "LevelWon";
inline constexpr const char* kLevelFailedSound = "LevelFailed";
inline constexpr const char* kResultCountingSound = "ResultCounting";
inline constexpr const char* kResultFigureDoneSound = "ResultFigureDone";
inline constexpr const char* kResultNewBestSound = "ResultNewBest";
// What falls into a fail zone and fails the run: an object on the vehicles' layer of the tag
// manager, unless it carries the wheel tag (a wheel that broke loose and fell is not the vehicle).
inline constexpr const char* kFailZoneLayerName = "Vehicle";
inline constexpr const char* kFailZoneIgnoredTag = "Wheel";
// The fail zone's delayed method, invoked by name.
inline constexpr const char* kFailZoneMethodName = "FailRun";

} // namespace Game::GameNames
