/*
 * Encodes the building area's bridge and writes it into the current level's entry, followed by the
 * profile. Quit, pause and the Building to Driving transition all end in SaveCurrentBridge, which
 * first asks HoldsLevelsBridge whether the area's content may replace the saved file. Enabling
 * subscribes and disabling unsubscribes, with subscribedTo and registeredWith recording what is
 * held. LoadBridge goes the other way, from file to controller, and has no default bridge to fall
 * back on.
 */
#include "Game/Levels/SavedBridges/BridgeAutoSaver.h"

#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Levels/SavedBridges/BridgeAutoLoader.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

BridgeAutoSaver::BridgeAutoSaver() : InjectableBehaviour()
{
    Ref<BridgeAutoSaver> self(this);
    saveCallback = StateTransitionCallback::Bind<&BridgeAutoSaver::SaveCurrentBridge>(self);
    quitHandler = Levels::GameStartup::StartHandler::Bind<&BridgeAutoSaver::SaveCurrentBridge>(self);
    pauseHandler = Levels::GameStartup::PauseHandler::Bind<&BridgeAutoSaver::OnPause>(self);
}

Ref<Tarnwell::DependencySet> BridgeAutoSaver::DeclareDependencies()
{
    Ref<BridgeAutoSaver> self(this);
    return Combine6(Inject<Levels::GameStartup>(self, startup), Inject<BridgeEntryStore>(self, store),
                    Inject<LevelRegistry>(self, levels), Inject<BuildingController>(self, controller),
                    InjectWithFallback<CloudSync>(self, cloudSync, nullptr, false),
                    InjectWithFallback<LevelStateMachine>(self, levelFlow, nullptr, false));
}

void BridgeAutoSaver::OnEnableEx()
{
    // A null startup or levelFlow is skipped without marking it as held, so a later enable can
    // still subscribe. The two are tracked apart because the level flow is optional and its
    // absence must not cost the quit and pause saves.
    if (subscribedTo.IsNull() && !startup.IsNull())
    {
        startup->add_QuitNotification(quitHandler);
        startup->add_PauseNotification(pauseHandler);
        subscribedTo = startup;
    }
    if (registeredWith.IsNull() && !levelFlow.IsNull())
    {
        levelFlow->AddTransitionListener(
            SR::New<StateTransitionListener>(LevelState::Building, LevelState::Driving, saveCallback));
        registeredWith = levelFlow;
    }
}

void BridgeAutoSaver::OnDisableEx()
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(subscribedTo.Get())))
    {
        subscribedTo->remove_QuitNotification(quitHandler);
        subscribedTo->remove_PauseNotification(pauseHandler);
    }
    // Cleared even when the object is already gone; otherwise the next enable would take the old
    // subscription as still held and add none.
    subscribedTo = nullptr;
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(registeredWith.Get())))
        registeredWith->RemoveTransitionListener(saveCallback);
    registeredWith = nullptr;
}

void BridgeAutoSaver::OnPause(bool paused)
{
    if (paused && CloudSync::AllowsPauseSave(cloudSync))
        SaveCurrentBridge();
}

// Two tests, either of which can refuse. In StartBuilding the answer is false at once; in Building
// it is false while the loader reports a pending load and true afterwards. Without a live level
// flow the state test is skipped, and without a loader in the scene there is no load to wait for.
bool BridgeAutoSaver::HoldsLevelsBridge()
{
    // The start states are left before the player can touch the area, and the saved bridge goes in
    // on the way out of the first two: until then the area holds nothing of the player's.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(levelFlow.Get())))
    {
        const int32_t state = levelFlow->GetState();
        if (state == static_cast<int32_t>(LevelState::StartBuilding) ||
            state == static_cast<int32_t>(LevelState::StartReplay) ||
            state == static_cast<int32_t>(LevelState::StartDriving))
            return false;
    }
    Ref<BridgeAutoLoader> loader = ME::Object::FindObjectOfType<BridgeAutoLoader>();
    return !ME::EngineObjectIsAlive(Ref<ME::Object>(loader.Get())) || !loader->get_IsLoadPending();
}

void BridgeAutoSaver::SaveCurrentBridge()
{
    if (!HoldsLevelsBridge())
    {
        ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(kNotLoadedYet)));
        return;
    }
    Ref<ModelBytesHelper::ByteArray> bytes;
    // Encoding comes before GetCurrentBridgeEntry, which makes an entry when the level has none,
    // so a bridge that fails to encode leaves no new entry behind.
    if (!ModelBytesHelper::ToBytes(controller->GetBridgeModel(), bytes))
        return;
    Ref<Game::LevelRecord> level = levels->get_SelectedLevel();
    if (level.IsNull())
        SR::Raise<System::InvalidOperationException>("There is no current level to save the bridge of.");
    store->Write(level->GetCurrentBridgeEntry(), bytes);
    // The profile goes last so that it includes an entry just made.
    store->SaveProfile();
}

void BridgeAutoSaver::LoadBridge()
{
    Ref<Game::LevelRecord> level = levels->get_SelectedLevel();
    if (level.IsNull())
        SR::Raise<System::InvalidOperationException>("There is no current level to load the bridge of.");
    Ref<BridgeEntry> entry = level->GetCurrentBridgeEntry();
    if (!store->Exists(entry))
        return;
    // As the level's own load: a file that cannot be read is held, one that does not decode kept
    // aside, so that no save replaces either.
    Ref<ModelBytesHelper::ByteArray> bytes = store->ReadForLoad(entry);
    if (bytes.IsNull())
        return;
    Ref<Persistence::BridgeRecord> model;
    if (!ModelBytesHelper::FromBytes(bytes, model))
    {
        store->KeepAside(entry);
        return;
    }
    controller->LoadBridgeModel(model);
}

} // namespace Game::Persistence
