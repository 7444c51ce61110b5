#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// A level's record and its goals. A goal holds its threshold; its kind is its class: a back-flip,
// front-flip or score goal built from one of the level's figures, or the finish goal, which every
// level has last. What stands of the record so far is its goal list. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelGoal : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelGoal, System::Object, "Game", "LevelGoal")
    LevelGoal() = default;
    explicit LevelGoal(int32_t thresholdValue) : threshold(thresholdValue) {}

    MIREL_FIELD(int32_t, threshold) = 0;
    int32_t get_Threshold() const { return threshold; }
    MIREL_METHOD(get_Threshold)
};

class BackFlipGoal final : public LevelGoal
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BackFlipGoal, LevelGoal, "Game", "BackFlipGoal")
    BackFlipGoal() = default;
    explicit BackFlipGoal(int32_t flips) : LevelGoal(flips) {}
};

class FrontFlipGoal final : public LevelGoal
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FrontFlipGoal, LevelGoal, "Game", "FrontFlipGoal")
    FrontFlipGoal() = default;
    explicit FrontFlipGoal(int32_t flips) : LevelGoal(flips) {}
};

class ScoreGoal final : public LevelGoal
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScoreGoal, LevelGoal, "Game", "ScoreGoal")
    ScoreGoal() = default;
    explicit ScoreGoal(int32_t score) : LevelGoal(score) {}
};

class FinishGoal final : public LevelGoal
{
    MIREL_CLASS(FinishGoal, LevelGoal, "Game", "FinishGoal")
};

class LevelRecord : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelRecord, System::Object, "Game", "LevelRecord")
    using GoalList = System::Collections::Generic::List<Ref<LevelGoal>>;

    LevelRecord() { goals = GoalList::New(); }

    MIREL_FIELD_F(Ref<GoalList>, goals, Mirel::ScriptRuntime::kFieldPrivate);
    Ref<GoalList> get_Goals() { return goals; }
    MIREL_METHOD(get_Goals)
};

} // namespace Game
