#pragma once

#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Utilities/DebugOverlay.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"

// The debug menu's cheat section: while the level is building, one button per prepared bridge of
// the scene's list, each loading its bridge into the building editor; in any other level state a
// one-line notice. The list component holds the prepared bridges: a caption and the bridge's
// stored bytes each. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BuildingController;
class LevelStateMachine;

class BridgePresetList : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BridgePresetList, MirelEngine::MonoBehaviour, "Game", "BridgePresetList")

    class BridgePreset final : public System::Object
    {
        MIREL_NESTED_CLASS(BridgePreset, System::Object, BridgePresetList, "BridgePreset")
        MIREL_FIELD(Ref<System::String>, caption);
        MIREL_FIELD(Ref<ModelBytesHelper::ByteArray>, data);
    };
    using PresetList = System::Collections::Generic::List<Ref<BridgePreset>>;

    // Stored with the scene.
    MIREL_FIELD(Ref<PresetList>, presets);
};

class CheatPanel final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(CheatPanel, Tarnwell::InjectableBehaviour, "Game", "CheatPanel")
    static constexpr const char* kNotice = "Cheats work while building";

    MIREL_FIELD(Ref<BridgePresetList>, presetSource);
    MIREL_FIELD(Ref<BuildingController>, buildingEditor);
    MIREL_FIELD(Ref<LevelStateMachine>, level);

    // The first loaded list (null for none), and the editor and level, both required.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // Draws the section at the cursor during the hosting menu's GUI pass; the advanced cursor.
    LayoutCursor DrawSection(LayoutCursor cursor);
};

} // namespace Game
