#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Progress/CurrentLevelSource.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Progress/ProgressFigures.h"

#include <cstdint>

// The game's achievement checks: AchievementReporter watches the level results, the completed
// levels and the player's statistics and reports an achievement complete through the service
// (Ludovane.h) whenever its threshold is met. Reports repeat freely; the service sends only what
// raises an achievement. Beside it, the achievements button and the stars score text the
// leaderboard posts. Main thread.

namespace Game::Persistence
{
class PlayerProfile;
} // namespace Game::Persistence

namespace Game::Levels
{
class LevelResultProcessor;
class PlayerStatistics;
} // namespace Game::Levels

namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// The achievement ids, as the service's entries name them, and the two level categories (the
// levels' ids) two of the checks look at.
namespace AchievementIds
{
inline constexpr const char* kHighValue = "result_value_seven";                // A
inline constexpr const char* kFirstCategoryCount = "first_level_count_five";   // B
inline constexpr const char* kSecondCategoryCount = "second_level_count_four"; // C
inline constexpr const char* kLevelsCompleted = "levels_completed_25";         // D
inline constexpr const char* kStatistic1 = "flips_500";                        // E
inline constexpr const char* kStatistic2 = "explosions_250";                   // F
inline constexpr const char* kStatistic3 = "stunts_250";                       // G
inline constexpr const char* kStatistic4 = "destruction_1000000";              // H
inline constexpr const char* kStatistic5 = "barrels_250";                      // I
inline constexpr const char* kPlayTime = "air_time_hour";                      // J
inline constexpr const char* kFirstCategory = "W1L1";
inline constexpr const char* kSecondCategory = "W1L2";
} // namespace AchievementIds

class AchievementReporter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AchievementReporter, Tarnwell::InjectableBehaviour, "Game.Online",
                                    "AchievementReporter")
    AchievementReporter();

    static constexpr float kHighValue = 7.0f;
    static constexpr int32_t kFirstCategoryCount = 5;
    static constexpr int32_t kSecondCategoryCount = 4;
    static constexpr int32_t kLevelsCompleted = 25;
    static constexpr int32_t kStatistic1 = 500;
    static constexpr int32_t kStatistic2 = 250;
    static constexpr int32_t kStatistic3 = 250;
    static constexpr int32_t kStatistic4 = 1000000;
    static constexpr int32_t kStatistic5 = 250;
    // One hour.
    static constexpr int64_t PlayTimeThreshold = Persistence::DurationValue::kTicksPerHour;

    // The profile gives the statistics record.
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, Statistics, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::CurrentLevelSource>, CurrentLevelSource, Mirel::ScriptRuntime::kFieldPrivate);
    // The level records, whose completed levels are summed.
    MIREL_FIELD_F(Ref<LevelRegistry>, Progress, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::LevelResultProcessor>, Results, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, StatisticsSubscribed, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // Reports the achievement at the fraction, as a percent within [0, 100].
    static int32_t ReportProgress(Ref<System::String> id, float fraction);
    MIREL_METHOD(ReportProgress)

    // The stars total of the levels in the leaderboard's form, as decimal text.
    static void GetStarsScoreText(Ref<LevelProgress::LevelList> levels, Ref<System::String>& text);
    MIREL_METHOD(GetStarsScoreText)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void Update();
    MIREL_METHOD(Update)

    void AttachResultHandlers();
    void OnValue(float value);
    void OnCount(int32_t count);
    void OnStatistic1();
    void OnStatistic2();
    void OnStatistic3();
    void OnStatistic4();
    void OnStatistic5();
    void OnPlayTime();
    MIREL_METHOD(AttachResultHandlers)
    MIREL_METHOD(OnValue)
    MIREL_METHOD(OnCount)
    MIREL_METHOD(OnStatistic1)
    MIREL_METHOD(OnStatistic2)
    MIREL_METHOD(OnStatistic3)
    MIREL_METHOD(OnStatistic4)
    MIREL_METHOD(OnStatistic5)
    MIREL_METHOD(OnPlayTime)

private:
    Ref<Levels::PlayerStatistics> Record();
    bool CurrentLevelIs(const char* category);
};

// A click shows the achievements view.
class ShowAchievementsButton final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ShowAchievementsButton, Tarnwell::CachedComponentBehaviour, "Game.Online",
                                    "ShowAchievementsButton")
    ShowAchievementsButton() : Tarnwell::CachedComponentBehaviour() {}

    void OnClick() override;
    MIREL_METHOD(OnClick)
};

} // namespace Game::Online
