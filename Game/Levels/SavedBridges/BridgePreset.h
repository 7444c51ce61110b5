#pragma once

#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Component.h"

// A bridge a scene puts into its building area at start: the bytes of a bridge file, decoded and
// loaded through the level's building controller (`LoadBridgeModel`) once, the first frame the
// level is in Building with the player's own bridge in place, so that the preset is what the area
// then holds. Bytes that are empty or do not decode load nothing, with one warning. With `drive`
// set, a loaded preset then starts the run (the level goes into Driving) at the capture frame rate
// `drive` names, so that the scene shows its bridge and cars with no one at the controls and each
// frame moves the game on by the same time from run to run. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BridgePreset : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BridgePreset, MirelEngine::MonoBehaviour, "Game", "BridgePreset")

    static constexpr const char* kUnreadableBytes = "BridgePreset: the bridge bytes do not decode; nothing is loaded";

    // Stored with the scene: the level's content fills them in.
    MIREL_FIELD(Ref<ModelBytesHelper::ByteArray>, bytes);
    // Frames a second of game time the run started by the preset keeps; 0 starts no run.
    MIREL_FIELD(int32_t, drive) = 0;
    MIREL_FIELD_F(bool, done, Mirel::ScriptRuntime::kFieldPrivate) = false;

    void Update();
    MIREL_METHOD(Update)
    // Whether the preset has been loaded or refused.
    bool get_IsDone() const { return done; }
    MIREL_METHOD(get_IsDone)
};

} // namespace Game
