/*
 * Turns level results, player statistics and completed levels into achievement reports sent
 * through Ludovane. Injection fills the sources first, then AttachResultHandlers subscribes to the
 * level results. Update polls the completed levels and subscribes to the statistics as soon as a
 * record exists. The handlers compare against a threshold, which itself already counts as reached,
 * and report full progress. What was reported is not remembered here, so meeting a threshold again
 * reports it again.
 */
#include "Game/Online/GameServices/AchievementReporter.h"

#include "Game/Online/GameServices/LeaderboardScore.h"
#include "Game/Online/GameServices/Ludovane.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Game/Persistence/PlayerStatistics.h"
#include "Game/Progress/LevelResultProcessor.h"
#include "ScriptAPI/Core/Object.h"

#include <algorithm>
#include <string>

namespace Game::Online
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

void Complete(const char* id)
{
    AchievementReporter::ReportProgress(Text(id), 1.0f);
}

Ref<System::Collections::IEnumerator> ReporterSteps(Ref<AchievementReporter> reporter, Ref<System::Object> dependencies)
{
    // The dependencies are yielded first so that Results is filled before the handlers are
    // attached to it.
    co_yield dependencies;
    reporter->AttachResultHandlers();
}

bool Alive(ME::Object* object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object));
}
} // namespace

AchievementReporter::AchievementReporter() : InjectableBehaviour()
{
}

int32_t AchievementReporter::ReportProgress(Ref<System::String> id, float fraction)
{
    // Converts a fraction to a percentage within 0 to 100: 0.25 gives 25, while 1.5 gives 100 and
    // -0.1 gives 0.
    return Ludovane::ReportAchievementProgress(id, std::clamp(fraction * 100.0f, 0.0f, 100.0f));
}

void AchievementReporter::GetStarsScoreText(Ref<LevelProgress::LevelList> levels, Ref<System::String>& text)
{
    // The text is the encoded leaderboard score in decimal digits, not the plain sum of stars.
    const int64_t score = LeaderboardScore::EncodeScore(static_cast<int64_t>(LevelProgress::SumStars(levels)));
    text = Ref<System::String>(System::String::New(std::to_string(score).c_str()));
}

Ref<Tarnwell::DependencySet> AchievementReporter::DeclareDependencies()
{
    Ref<AchievementReporter> self(this);
    Ref<Tarnwell::DependencySet> set =
        Combine4(Inject<Persistence::PlayerProfile>(self, Statistics),
                 Inject<Game::CurrentLevelSource>(self, CurrentLevelSource), Inject<LevelRegistry>(self, Progress),
                 Inject<Levels::LevelResultProcessor>(self, Results));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&ReporterSteps>(self, set).GetObject());
}

void AchievementReporter::AttachResultHandlers()
{
    // Without a live result processor no handler is attached, and Update does not try this again
    // as it does for the statistics.
    if (!Alive(Results.Get()))
        return;
    Ref<AchievementReporter> self(this);
    Results->add_ValueReported(Levels::ResultValueHandler::Bind<&AchievementReporter::OnValue>(self));
    Results->add_CountReported(Levels::ResultCountHandler::Bind<&AchievementReporter::OnCount>(self));
}

Ref<Levels::PlayerStatistics> AchievementReporter::Record()
{
    // Null stands both for a missing or destroyed profile and for a profile without statistics, so
    // callers test the result before use.
    return Alive(Statistics.Get()) ? Statistics->get_Statistics() : nullptr;
}

void AchievementReporter::Update()
{
    // The order of the tests matters: the registry must be alive before it is asked, and ready
    // before its levels are summed.
    if (Alive(Progress.Get()) && Progress->get_IsReady() &&
        LevelProgress::SumCompleted(Progress->get_Levels()) >= kLevelsCompleted)
        Complete(AchievementIds::kLevelsCompleted);
    // Stays below the level check, because completed levels must still be polled after the
    // statistics are subscribed.
    if (StatisticsSubscribed)
        return;
    Ref<Levels::PlayerStatistics> statistics = Record();
    // The flag is still false here, so the next Update tries again until the record appears.
    if (statistics.IsNull())
        return;
    using Handler = Levels::StatisticChangedHandler;
    Ref<AchievementReporter> self(this);
    statistics->add_Stat1Changed(Handler::Bind<&AchievementReporter::OnStatistic1>(self));
    statistics->add_Stat2Changed(Handler::Bind<&AchievementReporter::OnStatistic2>(self));
    statistics->add_Stat3Changed(Handler::Bind<&AchievementReporter::OnStatistic3>(self));
    statistics->add_Stat4Changed(Handler::Bind<&AchievementReporter::OnStatistic4>(self));
    statistics->add_Stat5Changed(Handler::Bind<&AchievementReporter::OnStatistic5>(self));
    statistics->add_AirTimeChanged(Handler::Bind<&AchievementReporter::OnPlayTime>(self));
    // Set once all six handlers are attached; without it each Update would add them again.
    StatisticsSubscribed = true;
}

bool AchievementReporter::CurrentLevelIs(const char* category)
{
    if (CurrentLevelSource.IsNull())
        return false;
    Ref<LevelRecord> level = CurrentLevelSource->GetCurrentLevel();
    // The text passed in is compared with the current level's id, and having no current level
    // counts as no match.
    return !level.IsNull() && System::String::Equals(level->get_Id(), Text(category));
}

void AchievementReporter::OnValue(float value)
{
    if (value >= kHighValue)
        Complete(AchievementIds::kHighValue);
}

void AchievementReporter::OnCount(int32_t count)
{
    // The count is tested first, so the current level is looked up only when the count is high
    // enough.
    if (count >= kFirstCategoryCount && CurrentLevelIs(AchievementIds::kFirstCategory))
        Complete(AchievementIds::kFirstCategoryCount);
    if (count >= kSecondCategoryCount && CurrentLevelIs(AchievementIds::kSecondCategory))
        Complete(AchievementIds::kSecondCategoryCount);
}

void AchievementReporter::OnStatistic1()
{
    // The notification carries no value, so the handler reads the statistic from the record, which
    // may be gone since the subscription.
    if (Ref<Levels::PlayerStatistics> s = Record(); !s.IsNull() && s->GetStat1() >= kStatistic1)
        Complete(AchievementIds::kStatistic1);
}

void AchievementReporter::OnStatistic2()
{
    if (Ref<Levels::PlayerStatistics> s = Record(); !s.IsNull() && s->GetStat2() >= kStatistic2)
        Complete(AchievementIds::kStatistic2);
}

void AchievementReporter::OnStatistic3()
{
    if (Ref<Levels::PlayerStatistics> s = Record(); !s.IsNull() && s->GetStat3() >= kStatistic3)
        Complete(AchievementIds::kStatistic3);
}

void AchievementReporter::OnStatistic4()
{
    if (Ref<Levels::PlayerStatistics> s = Record(); !s.IsNull() && s->GetStat4() >= kStatistic4)
        Complete(AchievementIds::kStatistic4);
}

void AchievementReporter::OnStatistic5()
{
    if (Ref<Levels::PlayerStatistics> s = Record(); !s.IsNull() && s->GetStat5() >= kStatistic5)
        Complete(AchievementIds::kStatistic5);
}

void AchievementReporter::OnPlayTime()
{
    // Raw ticks are compared, so PlayTimeThreshold has to be a tick count and not seconds.
    if (Ref<Levels::PlayerStatistics> s = Record(); !s.IsNull() && s->GetAirTime().ticks >= PlayTimeThreshold)
        Complete(AchievementIds::kPlayTime);
}

void ShowAchievementsButton::OnClick()
{
    Ludovane::ShowAchievements();
}

} // namespace Game::Online
