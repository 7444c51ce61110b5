/*
 * Gives each result number a value source class of its own. Five classes share StatisticsTextBase
 * and StatisticCounterText and differ only in the counter place they pass; the other two read a
 * progress total and a sum of completed levels. In each class Convert hands its record to the
 * static ToText, so a bound source and a direct caller get the same text. No class here adds a
 * field, so nothing is remembered between conversions.
 */
#pragma once

#include "Game/Framework/Values/SourceValues.h"
#include "Game/Persistence/PlayerStatistics.h"
#include "Game/Progress/ProgressFigures.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The result screens' number texts: each formatter turns one figure of its source into text in
// the current culture's integer form, through a static conversion that other code may call as
// well. A missing source record gives no text. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using StatisticsTextBase = Tarnwell::SourceValue<Ref<System::String>, Ref<Levels::PlayerStatistics>>;

// The text of one of the statistics record's five counters, by its place (1 to 5).
Ref<System::String> StatisticCounterText(const Ref<Levels::PlayerStatistics>& statistics, int32_t counter);

// The place is a constant in ToText and not a field, so showing another counter means using
// another class.
class Statistic1Formatter final : public StatisticsTextBase
{
    MIREL_CLASS(Statistic1Formatter, StatisticsTextBase, "Game", "Statistic1Formatter")

    static Ref<System::String> ToText(Ref<Levels::PlayerStatistics> statistics)
    {
        return StatisticCounterText(statistics, 1);
    }
    // Needs no null test of its own, because StatisticCounterText makes it: a null record gives
    // null text, while a counter of 0 gives "0".
    Ref<System::String> Convert(Ref<Levels::PlayerStatistics> statistics) override { return ToText(statistics); }
    MIREL_METHOD(ToText)
    MIREL_METHOD(Convert)
};

class Statistic2Formatter final : public StatisticsTextBase
{
    MIREL_CLASS(Statistic2Formatter, StatisticsTextBase, "Game", "Statistic2Formatter")

    static Ref<System::String> ToText(Ref<Levels::PlayerStatistics> statistics)
    {
        return StatisticCounterText(statistics, 2);
    }
    Ref<System::String> Convert(Ref<Levels::PlayerStatistics> statistics) override { return ToText(statistics); }
    MIREL_METHOD(ToText)
    MIREL_METHOD(Convert)
};

class Statistic3Formatter final : public StatisticsTextBase
{
    MIREL_CLASS(Statistic3Formatter, StatisticsTextBase, "Game", "Statistic3Formatter")

    static Ref<System::String> ToText(Ref<Levels::PlayerStatistics> statistics)
    {
        // The class number and the place passed here have to stay in step; the compiler would
        // accept any other integer.
        return StatisticCounterText(statistics, 3);
    }
    Ref<System::String> Convert(Ref<Levels::PlayerStatistics> statistics) override { return ToText(statistics); }
    MIREL_METHOD(ToText)
    MIREL_METHOD(Convert)
};

class Statistic4Formatter final : public StatisticsTextBase
{
    MIREL_CLASS(Statistic4Formatter, StatisticsTextBase, "Game", "Statistic4Formatter")

    static Ref<System::String> ToText(Ref<Levels::PlayerStatistics> statistics)
    {
        return StatisticCounterText(statistics, 4);
    }
    Ref<System::String> Convert(Ref<Levels::PlayerStatistics> statistics) override { return ToText(statistics); }
    MIREL_METHOD(ToText)
    MIREL_METHOD(Convert)
};

class Statistic5Formatter final : public StatisticsTextBase
{
    MIREL_CLASS(Statistic5Formatter, StatisticsTextBase, "Game", "Statistic5Formatter")

    static Ref<System::String> ToText(Ref<Levels::PlayerStatistics> statistics)
    {
        // Place 5 has no case of its own in the switch and is served by the default branch. A
        // sixth counter would need its own case there first, since 6 would otherwise give this
        // counter's text.
        return StatisticCounterText(statistics, 5);
    }
    Ref<System::String> Convert(Ref<Levels::PlayerStatistics> statistics) override { return ToText(statistics); }
    MIREL_METHOD(ToText)
    MIREL_METHOD(Convert)
};

// kPrefix, then the progress total.
class ProgressTotalFormatter final : public Tarnwell::SourceValue<Ref<System::String>, Ref<ProgressTotals>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<System::String>, Ref<ProgressTotals>>;
    MIREL_CLASS(ProgressTotalFormatter, SourceBase, "Game", "ProgressTotalFormatter")

    static constexpr const char* kPrefix = "Total: ";

    // The null test comes before the prefix is joined, so missing totals give null text and not a
    // prefix with nothing behind it.
    static Ref<System::String> ToText(Ref<ProgressTotals> totals);
    Ref<System::String> Convert(Ref<ProgressTotals> totals) override { return ToText(totals); }
    MIREL_METHOD(ToText)
    MIREL_METHOD(Convert)
};

// Shows the number SumCompleted answers with no prefix, so 7 gives "7".
class CompletedLevelsFormatter final : public Tarnwell::SourceValue<Ref<System::String>, Ref<LevelProgress>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<System::String>, Ref<LevelProgress>>;
    MIREL_CLASS(CompletedLevelsFormatter, SourceBase, "Game", "CompletedLevelsFormatter")

    static Ref<System::String> ToText(Ref<LevelProgress> progress);
    // Asks for the sum again at each conversion, as no earlier result is kept here.
    Ref<System::String> Convert(Ref<LevelProgress> progress) override { return ToText(progress); }
    MIREL_METHOD(ToText)
    MIREL_METHOD(Convert)
};

} // namespace Game
