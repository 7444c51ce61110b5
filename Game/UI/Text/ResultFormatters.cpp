/*
 * Makes the number texts by boxing an integer and calling its ToString. Each conversion tests its
 * source for null first and answers null text, so no getter is called on a missing record.
 */
#include "Game/UI/Text/ResultFormatters.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"

namespace Game
{
namespace
{
Ref<System::String> NumberText(int32_t value)
{
    return Mirel::ScriptRuntime::Box(value)->ToString();
}
} // namespace

Ref<System::String> StatisticCounterText(const Ref<Levels::PlayerStatistics>& statistics, int32_t counter)
{
    if (statistics.IsNull())
        return nullptr;
    switch (counter)
    {
    case 1:
        return NumberText(statistics->GetStat1());
    case 2:
        return NumberText(statistics->GetStat2());
    case 3:
        return NumberText(statistics->GetStat3());
    case 4:
        return NumberText(statistics->GetStat4());
    // Place 5 lands here, and so does any number outside 1 to 4: 0 or 9 also gives the fifth
    // counter's text.
    default:
        return NumberText(statistics->GetStat5());
    }
}

Ref<System::String> ProgressTotalFormatter::ToText(Ref<ProgressTotals> totals)
{
    if (totals.IsNull())
        return nullptr;
    // A total of 12 gives "Total: 12".
    return System::String::Concat(System::String::New(kPrefix), NumberText(totals->GetTotal()));
}

Ref<System::String> CompletedLevelsFormatter::ToText(Ref<LevelProgress> progress)
{
    if (progress.IsNull())
        return nullptr;
    return NumberText(progress->SumCompleted());
}

} // namespace Game
