#pragma once

#include "Game/Framework/Tables/ConfigRowFields.h"
#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The records of the level and game-flow tables that the CSV table loader reads at start-up: each
// is made from a reader positioned on one record and reads its fields by the header names below,
// through ConfigRowFields: a missing column or a malformed number reads as null, 0 or false.
// Plain data; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// A world of the game: its id, which a level's worldId names, and three figures of the world
// table that the records do not read.
class LevelRowA final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelRowA, System::Object, "Game", "LevelRowA")
    LevelRowA() = default;

    explicit LevelRowA(Ref<Tarnwell::CsvReader> reader)
    {
        ConfigRowFields::TryGetText(reader, "Id", id);
        ConfigRowFields::TryGetInt(reader, "World", world);
        ConfigRowFields::TryGetInt(reader, "Index", index);
        ConfigRowFields::TryGetInt(reader, "Budget", budget);
    }

    MIREL_FIELD(Ref<System::String>, id);
    MIREL_FIELD(int32_t, world) = 0;
    MIREL_FIELD(int32_t, index) = 0;
    MIREL_FIELD(int32_t, budget) = 0;
};

// A level: its id and world, the scene that holds it and its vehicle theme; the materials it
// offers; its budget, its three goals (score, front flips, back flips; 0 or less: none) and its
// collectible stars; and three start switches. The five numbers are five consecutive columns.
class LevelRowB final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelRowB, System::Object, "Game", "LevelRowB")
    LevelRowB() = default;

    explicit LevelRowB(Ref<Tarnwell::CsvReader> reader)
    {
        ConfigRowFields::TryGetText(reader, "Id", id);
        ConfigRowFields::TryGetText(reader, "World", worldId);
        ConfigRowFields::TryGetText(reader, "Scene", sceneName);
        ConfigRowFields::TryGetText(reader, "Theme", themeKey);
        ConfigRowFields::TryGetBool(reader, "Basic", basicEnabled);
        ConfigRowFields::TryGetBool(reader, "Reinforced", reinforcedEnabled);
        ConfigRowFields::TryGetBool(reader, "Cable", cableEnabled);
        ConfigRowFields::TryGetInt(reader, "Budget", budget);
        ConfigRowFields::TryGetInt(reader, "ScoreGoal", scoreGoal);
        ConfigRowFields::TryGetInt(reader, "FrontFlips", stuntGoalC);
        ConfigRowFields::TryGetInt(reader, "BackFlips", stuntGoalA);
        ConfigRowFields::TryGetInt(reader, "Stars", starCount);
        ConfigRowFields::TryGetBool(reader, "PresetBridge", presetBridge);
        ConfigRowFields::TryGetBool(reader, "StartsDriving", startsDriving);
        ConfigRowFields::TryGetBool(reader, "AlternateStart", alternateStartMode);
    }

    MIREL_FIELD(Ref<System::String>, id);
    MIREL_FIELD(Ref<System::String>, worldId);
    MIREL_FIELD(Ref<System::String>, sceneName);
    MIREL_FIELD(Ref<System::String>, themeKey);
    MIREL_FIELD(bool, basicEnabled) = false;
    MIREL_FIELD(bool, reinforcedEnabled) = false;
    MIREL_FIELD(bool, cableEnabled) = false;
    MIREL_FIELD(int32_t, budget) = 0;
    MIREL_FIELD(int32_t, scoreGoal) = 0;
    MIREL_FIELD(int32_t, stuntGoalC) = 0;
    MIREL_FIELD(int32_t, stuntGoalA) = 0;
    MIREL_FIELD(int32_t, starCount) = 0;
    MIREL_FIELD(bool, presetBridge) = false;
    MIREL_FIELD(bool, startsDriving) = false;
    MIREL_FIELD(bool, alternateStartMode) = false;
};

// The level records' names for the two rows.
using WorldDefinition = LevelRowA;
using LevelDefinition = LevelRowB;

// A price of the game flow: the item and its price in hundredths.
class GameFlowPriceRow final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameFlowPriceRow, System::Object, "Game", "GameFlowPriceRow")

    explicit GameFlowPriceRow(Ref<Tarnwell::CsvReader> reader)
    {
        ConfigRowFields::TryGetText(reader, "Item", item);
        ConfigRowFields::TryGetInt(reader, "Price", price);
    }

    MIREL_FIELD(Ref<System::String>, item);
    MIREL_FIELD(int32_t, price) = 0;
};

} // namespace Game
