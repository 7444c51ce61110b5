#pragma once

#include "Game/Replay/Playback/ReplayKeptTypesProvider.h"

// What a replay's copies of the level's recorded objects keep: their meshes and renderers, so that
// the copy looks like the object, and the replay's toggles; bodies, colliders, joints and the
// game's behaviours go, so that a copy only follows its recording. Main thread.
namespace Game
{

class LevelReplayKeptTypes final : public ReplayKeptTypesProvider
{
    MIREL_CLASS(LevelReplayKeptTypes, ReplayKeptTypesProvider, "Game", "LevelReplayKeptTypes")
    Ref<TypeArray> GetKeptTypes() override;
    MIREL_METHOD(GetKeptTypes)
};

} // namespace Game
