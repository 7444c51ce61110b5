#pragma once

#include "Game/Framework/Values/SettableValues.h"
#include "Game/Progress/LevelRecord.h"
#include "Game/Progress/WorldRecord.h"

// The records a list item stands for: the list that creates the item writes its world or level
// into the item's context, and the item's binders find the nearest context up the hierarchy and
// read the record from it. A context is a settable value, so a new record, and every change of the
// record it holds, refreshes the binders. Without a record HasValue is false. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class WorldItemContext final : public Tarnwell::SettableValue<Ref<WorldRecord>>
{
    using ContextBase = Tarnwell::SettableValue<Ref<WorldRecord>>;
    MIREL_CLASS(WorldItemContext, ContextBase, "Game", "WorldItemContext")

    // The world the item stands for; null without one.
    Ref<WorldRecord> get_World() { return get_Value(); }
    MIREL_METHOD(get_World)
};

class LevelItemContext final : public Tarnwell::SettableValue<Ref<LevelRecord>>
{
    using ContextBase = Tarnwell::SettableValue<Ref<LevelRecord>>;
    MIREL_CLASS(LevelItemContext, ContextBase, "Game", "LevelItemContext")

    // The level the item stands for; null without one.
    Ref<LevelRecord> get_Level() { return get_Value(); }
    MIREL_METHOD(get_Level)
};

} // namespace Game
