#include "Game/Levels/SavedBridges/SavedBridgeLoader.h"

#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"
#include "Game/Progress/BridgeEntry.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

Ref<Tarnwell::DependencySet> SavedBridgeLoader::DeclareDependencies()
{
    Ref<SavedBridgeLoader> self(this);
    return Combine3(Inject<BridgeEntryStore>(self, store), Inject<BuildingController>(self, controller),
                    Inject<LevelStateMachine>(self, levelFlow));
}

void SavedBridgeLoader::Load(Ref<System::Object> item)
{
    if (item.IsNull())
        SR::Raise<System::ArgumentNullException>("item");
    Ref<BridgeEntry> entry = SR::RefCast<BridgeEntry>(item);
    if (entry.IsNull())
        SR::Raise<System::InvalidCastException>("A %s is not a saved bridge.", item->GetRuntimeClass()->name);
    // A file that cannot be read answers null with a warning; the decode then logs its error.
    Ref<ModelBytesHelper::ByteArray> bytes = store->ReadForLoad(entry);
    Ref<Persistence::BridgeRecord> model;
    if (!ModelBytesHelper::FromBytes(bytes, model))
        return;
    controller->LoadBridgeModel(model);
    // The load emptied the undo history; while the bridge is simulated, the kept bridge and history
    // that the way back to building restores must be the loaded bridge's, not those of the bridge
    // it replaced.
    if (controller->IsSimulating())
        controller->TakeSnapshot();
    if (levelFlow->GetState() == static_cast<int32_t>(LevelState::Driving))
        levelFlow->SetState(LevelState::Driving);
}

} // namespace Game
