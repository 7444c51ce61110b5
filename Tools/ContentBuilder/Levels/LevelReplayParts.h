#pragma once

// What a level's replay needs beyond the vehicles: the bridge's joints and links join the run's
// recording, the replay's prefab library recreates them, each vehicle body carries the engine's
// replay source and the replay's audio library holds the engine's clip. Main thread.

#include "Tools/ContentBuilder/Levels/LevelObjects.h"

namespace Mirel::ContentBuilder::Levels
{
// The vehicle sets' bodies and the bridge part prefabs must be among the scene's objects already,
// with the template's replay prefab library and replay player; the scene also lists the sound
// assets the library's clip is in among its externals.
void AddReplayParts(json& scene);
} // namespace Mirel::ContentBuilder::Levels
