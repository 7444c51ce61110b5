#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"

// Puts a saved bridge of the level's list into the building area: its file read and decoded, the
// controller's bridge replaced by it. Loaded while driving, the run starts again with it. A file
// that is missing, cannot be read or does not decode is logged and changes nothing, and the file is
// left where it is. Main thread.

namespace Game
{
class BridgeEntryStore;
class BuildingController;
} // namespace Game

namespace Game
{

class SavedBridgeLoader : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SavedBridgeLoader, Tarnwell::InjectableBehaviour, "Game", "SavedBridgeLoader")
    SavedBridgeLoader() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<BridgeEntryStore>, store, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildingController>, controller, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelStateMachine>, levelFlow, Mirel::ScriptRuntime::kFieldPrivate);

    // The item must be a BridgeEntry: anything else raises InvalidCastException, none
    // ArgumentNullException.
    void Load(Ref<System::Object> item);
    MIREL_METHOD(Load)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
