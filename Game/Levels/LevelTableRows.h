#pragma once

#include "Game/Framework/Utilities/CsvReader.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The records of the level and game-flow tables that the CSV table loader reads at start-up: each
// is made from a reader positioned on one record and reads its fields by the header names below.
// A missing header name or a malformed number raises FormatException, which the loader reports
// with the table's name. Plain data; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// One level of a world: its name, the world and position it takes there, and its budget.
class LevelRowA final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelRowA, System::Object, "Game", "LevelRowA")

    explicit LevelRowA(Ref<Tarnwell::CsvReader> reader)
        : name(reader->GetField("Name"))
        , world(reader->GetInt32("World"))
        , index(reader->GetInt32("Index"))
        , budget(reader->GetInt32("Budget"))
    {
    }

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(int32_t, world) = 0;
    MIREL_FIELD(int32_t, index) = 0;
    MIREL_FIELD(int32_t, budget) = 0;
};

// A level's set-up: its id, scene, title and vehicle; budget, the three star scores and the time
// limit; and six switches.
class LevelRowB final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelRowB, System::Object, "Game", "LevelRowB")

    explicit LevelRowB(Ref<Tarnwell::CsvReader> reader)
        : id(reader->GetField("Id"))
        , scene(reader->GetField("Scene"))
        , title(reader->GetField("Title"))
        , vehicle(reader->GetField("Vehicle"))
        , budget(reader->GetInt32("Budget"))
        , star1(reader->GetInt32("Star1"))
        , star2(reader->GetInt32("Star2"))
        , star3(reader->GetInt32("Star3"))
        , timeLimit(reader->GetInt32("TimeLimit"))
        , tutorial(reader->GetBoolean("Tutorial"))
        , locked(reader->GetBoolean("Locked"))
        , night(reader->GetBoolean("Night"))
        , bonus(reader->GetBoolean("Bonus"))
        , hidden(reader->GetBoolean("Hidden"))
        , replay(reader->GetBoolean("Replay"))
    {
    }

    MIREL_FIELD(Ref<System::String>, id);
    MIREL_FIELD(Ref<System::String>, scene);
    MIREL_FIELD(Ref<System::String>, title);
    MIREL_FIELD(Ref<System::String>, vehicle);
    MIREL_FIELD(int32_t, budget) = 0;
    MIREL_FIELD(int32_t, star1) = 0;
    MIREL_FIELD(int32_t, star2) = 0;
    MIREL_FIELD(int32_t, star3) = 0;
    MIREL_FIELD(int32_t, timeLimit) = 0;
    MIREL_FIELD(bool, tutorial) = false;
    MIREL_FIELD(bool, locked) = false;
    MIREL_FIELD(bool, night) = false;
    MIREL_FIELD(bool, bonus) = false;
    MIREL_FIELD(bool, hidden) = false;
    MIREL_FIELD(bool, replay) = false;
};

// A price of the game flow: the item and its price in hundredths.
class GameFlowPriceRow final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameFlowPriceRow, System::Object, "Game", "GameFlowPriceRow")

    explicit GameFlowPriceRow(Ref<Tarnwell::CsvReader> reader)
        : item(reader->GetField("Item"))
        , price(reader->GetInt32("Price"))
    {
    }

    MIREL_FIELD(Ref<System::String>, item);
    MIREL_FIELD(int32_t, price) = 0;
};

} // namespace Game
