#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// What level-bound components read of the level in play: its record, whose definition carries the
// level's identifier and its starts-driving flag. Null while no level is current. Main thread.

namespace Game
{
class LevelRecord;
} // namespace Game

namespace Game
{

class CurrentLevelSource
{
    MIREL_INTERFACE(CurrentLevelSource, "Game", "CurrentLevelSource")
    virtual Mirel::ScriptRuntime::Ref<LevelRecord> GetCurrentLevel() = 0;
    MIREL_METHOD(GetCurrentLevel)

protected:
    ~CurrentLevelSource() = default;
};

} // namespace Game
