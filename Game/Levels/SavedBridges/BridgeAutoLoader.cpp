/*
 * Decodes a bridge for the selected level, from its slot's file or the built-in default, and hands
 * it to the building controller when the level flow makes one of two transitions. Set-up waits for
 * the injected collaborators and then registers one callback for both. LoadBridge leaves its
 * result in pendingBridge; LoadPending takes it out, either at once or from a coroutine that polls
 * until the controller can be found. The waiting flag keeps a second coroutine from starting and
 * tells other code that a load is outstanding.
 */
#include "Game/Levels/SavedBridges/BridgeAutoLoader.h"

#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Framework/Injection/ServiceRegistry.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"
#include "Game/Bridge/SavedBridges/BuiltInBridges.h"
#include "Game/Levels/Flow/TutorialFlow.h"

#include <string>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
// RegisterLoad dereferences levelFlow, so it has to come after the yield that hands over the
// dependencies.
Ref<System::Collections::IEnumerator> LoaderSetUp(Ref<BridgeAutoLoader> loader, Ref<System::Object> dependencies)
{
    co_yield dependencies;
    loader->RegisterLoad();
}

Ref<System::Collections::IEnumerator> LoadOnceReachable(Ref<BridgeAutoLoader> loader)
{
    while (!loader->IsControllerReachable())
        co_yield nullptr;
    loader->LoadPending();
}
} // namespace

BridgeAutoLoader::BridgeAutoLoader() : InjectableBehaviour()
{
    // Kept in a field because both registrations and the removal on disable must name the same
    // delegate.
    loadCallback = StateTransitionCallback::Bind<&BridgeAutoLoader::LoadBridge>(Ref<BridgeAutoLoader>(this));
}

Ref<Tarnwell::DependencySet> BridgeAutoLoader::DeclareDependencies()
{
    Ref<BridgeAutoLoader> self(this);
    Ref<Tarnwell::DependencySet> dependencies =
        Combine5(Inject<BuildingController>(self, controller), Inject<LevelRegistry>(self, levels),
                 Inject<BridgeEntryStore>(self, store), Inject<LevelStateMachine>(self, levelFlow),
                 InjectWithFallback<TutorialFlow>(self, tutorial, nullptr, false));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&LoaderSetUp>(self, dependencies).GetObject());
}

void BridgeAutoLoader::RegisterLoad()
{
    builtInBridges = SR::RefCast<BuiltInBridges>(ME::Object::ObjectFindObjectOfType(SR::TypeOf<BuiltInBridges>()));
    levelFlow->AddTransitionListener(
        SR::New<StateTransitionListener>(LevelState::StartReplay, LevelState::Paused, loadCallback));
    levelFlow->AddTransitionListener(
        SR::New<StateTransitionListener>(LevelState::StartBuilding, LevelState::Building, loadCallback));
}

void BridgeAutoLoader::OnDisableEx()
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(levelFlow.Get())))
        levelFlow->RemoveTransitionListener(loadCallback);
    // The engine ends a disabled behaviour's routines, so a waiting load ends with it.
    waiting = false;
    pendingBridge = nullptr;
}

void BridgeAutoLoader::LoadBridge()
{
    if (!tutorial.IsNull() && tutorial->get_BridgePreloaded())
        return;
    Ref<Game::LevelRecord> level = levels->get_SelectedLevel();
    if (level.IsNull())
        SR::Raise<System::InvalidOperationException>("There is no current level to load a bridge into.");
    Ref<BridgeRecord> model;
    // The slot as it is: asking the level for it would make one.
    Ref<BridgeEntry> slot = level->currentBridgeEntry;
    if (!slot.IsNull() && !store->Exists(slot))
    {
        const std::string id = slot->get_Id().IsNull() ? std::string() : slot->get_Id()->ToUTF8();
        ME::Debug::DebugLogWarningMessage(
            Ref<System::Object>(System::String::New((std::string(kMissingFilePrefix) + id).c_str())));
    }
    else if (!slot.IsNull())
    {
        // A file that cannot be read or does not decode shows the default bridge, and the store
        // sees to it that no save replaces it before it is kept aside.
        Ref<ModelBytesHelper::ByteArray> bytes = store->ReadForLoad(slot);
        // Null and empty bytes part ways here: null, an unreadable file, falls through to the
        // default bridge, while a length of 0 ends the load with the area untouched.
        if (!bytes.IsNull() && bytes->GetLength() == 0)
            return;
        if (!bytes.IsNull() && !ModelBytesHelper::FromBytes(bytes, model))
            store->KeepAside(slot);
    }
    if (model.IsNull())
    {
        Ref<BuiltInBridge> entry =
            builtInBridges.IsNull() ? nullptr : builtInBridges->Find(System::String::New(BuiltInBridges::kDefaultName));
        if (entry.IsNull())
            return;
        Ref<ModelBytesHelper::ByteArray> bytes = entry->bytes;
        if (bytes.IsNull() || bytes->GetLength() == 0 || !ModelBytesHelper::FromBytes(bytes, model))
            return;
    }
    // Stored before the test so that both paths deliver from the same field. If bridge A is still
    // waiting when B is decoded, B replaces it, waiting stays true and the running coroutine
    // delivers B.
    pendingBridge = model;
    if (IsControllerReachable())
        LoadPending();
    else if (!waiting)
    {
        // Set before the coroutine starts: LoadPending clears it, and setting it afterwards could
        // leave it true with nothing pending.
        waiting = true;
        StartCoroutine(LoadOnceReachable(Ref<BridgeAutoLoader>(this)));
    }
}

bool BridgeAutoLoader::IsControllerReachable()
{
    // The lookup must yield the very controller injected here; finding nothing, or another
    // instance, counts as not reachable yet.
    Ref<System::Object> found =
        Tarnwell::ServiceRegistry::FindFrom(nullptr, SR::TypeOf<BuildingController>(), nullptr, nullptr);
    return found.Get() == static_cast<System::Object*>(controller.Get());
}

void BridgeAutoLoader::LoadPending()
{
    // Both fields are cleared before the controller is called, so a repeated call finds null and
    // loads nothing.
    waiting = false;
    Ref<BridgeRecord> model = pendingBridge;
    pendingBridge = nullptr;
    if (!model.IsNull() && ME::EngineObjectIsAlive(Ref<ME::Object>(controller.Get())))
        controller->LoadBridgeModel(model);
}

} // namespace Game::Persistence
