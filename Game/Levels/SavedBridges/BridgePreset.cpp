/*
 * Polls every frame until the level state machine and building controller are alive, the level is
 * in Building and no player bridge is pending. It then makes a single attempt to load the preset
 * and, if asked, starts the run.
 */
#include "Game/Levels/SavedBridges/BridgePreset.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/SavedBridges/BridgeAutoLoader.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"

namespace Game
{
namespace ME = MirelEngine;

void BridgePreset::Update()
{
    if (done)
        return;
    Ref<LevelStateMachine> level = ME::Object::FindObjectOfType<LevelStateMachine>();
    Ref<BuildingController> controller = ME::Object::FindObjectOfType<BuildingController>();
    if (!IsAlive(level.Get()) || !IsAlive(controller.Get()) ||
        level->GetState() != static_cast<int32_t>(LevelState::Building))
        return;
    // The player's bridge goes in first, on the level's first transition; a decoded one may still
    // wait for the controller.
    Ref<Persistence::BridgeAutoLoader> loader = ME::Object::FindObjectOfType<Persistence::BridgeAutoLoader>();
    if (IsAlive(loader.Get()) && loader->get_IsLoadPending())
        return;
    // Set ahead of the decode, so bytes that fail are not tried again, with another warning, every
    // frame.
    done = true;
    Ref<Persistence::BridgeRecord> model;
    if (bytes.IsNull() || bytes->GetLength() == 0 || !ModelBytesHelper::FromBytes(bytes, model) || model.IsNull())
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(kUnreadableBytes)));
        return;
    }
    controller->LoadBridgeModel(model);
    // The bridge is in the controller before the state changes. With `drive` at 50, each frame
    // moves the game on by 1/50 = 0.02 s.
    if (drive > 0)
    {
        ME::Time::set_captureFramerate(drive);
        level->SetState(LevelState::Driving);
    }
}

} // namespace Game
