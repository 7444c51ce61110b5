#pragma once

#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/ReplayMessages.h"
#include "Game/Persistence/SaveModel.h"
#include "SaveModelOracle.pb.h"

#include <cstdint>

// Save models made from a fixed seed, and the same models as the oracle's generated messages,
// built field by field with the omission rules, so that their bytes can be compared.
namespace save_model_test
{
struct ReplayShape
{
    int objects = 12;
    int keyframesPerTrack = 6;
};

Mirel::ScriptRuntime::Ref<Game::Persistence::ReplayRecord> RandomReplay(uint32_t seed, ReplayShape shape = {});
Mirel::ScriptRuntime::Ref<Game::Persistence::ProfileModel> RandomProfile(uint32_t seed);
Mirel::ScriptRuntime::Ref<Game::Persistence::BridgeRecord> RandomBridge(uint32_t seed);

oracle::ReplayRecord ToOracle(Game::Persistence::ReplayRecord& replay);
oracle::ProfileModel ToOracle(Game::Persistence::ProfileModel& profile);
oracle::BridgeRecord ToOracle(Game::Persistence::BridgeRecord& bridge);
} // namespace save_model_test
