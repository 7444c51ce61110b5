#include "Game/Registration/GameClassAreas.h"

#include "Game/Bridge/BuildUndoHistory.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Input/DeckRules.h"
#include "Game/Bridge/JointTargetOscillator.h"
#include "Game/Bridge/MaterialCountTable.h"
#include "Game/Bridge/PartMaterialSettings.h"
#include "Game/Bridge/Parts/BridgeContactDamping.h"
#include "Game/Bridge/Parts/BridgeElement.h"
#include "Game/Bridge/Parts/BridgeInteractionMass.h"
#include "Game/Bridge/Parts/BridgeJoint.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/Parts/BridgeLinkOverlapCheck.h"
#include "Game/Bridge/Parts/CanAffordMore.h"
#include "Game/Bridge/Parts/DeckLinkRules.h"
#include "Game/Bridge/Parts/ImpactMass.h"
#include "Game/Bridge/Parts/StressColourBuffer.h"
#include "Game/Bridge/Parts/StressDisplay.h"
#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"
#include "Game/Bridge/SavedBridges/BuiltInBridges.h"
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Bridge/SavedBridges/PartRecordComparer.h"
#include "Game/Bridge/UndoAction.h"
#include "Game/Levels/SavedBridges/BridgePreset.h"
#include "Game/Online/CalendarWeek.h"
#include "Game/Persistence/BridgeTypes.h"
#include "Game/Utilities/RendererUtility.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/UI/Input/DynamicFrameRate.h"

namespace Game
{
void RegisterGameBridgeClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The bridge hub: the grid, the part kinds, the material table, the parts' base with the joint
    // and the link, the controller, the undo button's action and the
    // renderer helper of the parts' highlight.
    Mirel::ScriptRuntime::RegisterClass<GridMath>(image);
    Mirel::ScriptRuntime::RegisterEnum<PartMaterial>(image);
    Mirel::ScriptRuntime::RegisterEnum<LinkRole>(image);
    Mirel::ScriptRuntime::RegisterClass<PartMaterialSettings>(image);
    Mirel::ScriptRuntime::RegisterClass<RendererUtility>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeElement>(image);
    Mirel::ScriptRuntime::RegisterClass<JointConnection>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeJoint>(image);
    // What a link reads of the run evaluation and the vehicle registry, and its stress display.
    Mirel::ScriptRuntime::RegisterClass<ICanAffordMore>(image);
    Mirel::ScriptRuntime::RegisterClass<IBridgeContactDamping>(image);
    Mirel::ScriptRuntime::RegisterClass<StressDisplay>(image);
    // What a link reads of a vehicle that hits it, and the impact mass of other bodies.
    Mirel::ScriptRuntime::RegisterClass<IBridgeInteractionMass>(image);
    Mirel::ScriptRuntime::RegisterClass<ImpactMass>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeLink>(image);
    Mirel::ScriptRuntime::RegisterClass<MaterialCountTable>(image);
    // Removal's undo history and the part records' comparer.
    Mirel::ScriptRuntime::RegisterClass<BuildUndoAction>(image);
    Mirel::ScriptRuntime::RegisterClass<UndoEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildUndoHistory>(image);
    Mirel::ScriptRuntime::RegisterClass<PartRecordComparer>(image);
    // The saved bridges' files: their bytes and their store, and the level's built-in bridges.
    Mirel::ScriptRuntime::RegisterClass<ModelBytesHelper>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeEntryStore>(image);
    Mirel::ScriptRuntime::RegisterClass<BuiltInBridge>(image);
    Mirel::ScriptRuntime::RegisterClass<BuiltInBridges>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgePreset>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildingController>(image);
    Mirel::ScriptRuntime::RegisterClass<Tarnwell::UndoAction>(image);
    // Placement: the deck test's thresholds, its segments and rules, and the overlap check.
    Mirel::ScriptRuntime::RegisterClass<DeckRules>(image);
    Mirel::ScriptRuntime::RegisterClass<DeckSegment>(image);
    Mirel::ScriptRuntime::RegisterClass<DeckLinkRules>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeLinkOverlapCheck>(image);
    // The stress colour cache's entries.
    Mirel::ScriptRuntime::RegisterClass<StressColourBuffer>(image);
    // The joint target oscillator of level mechanisms and the analytics' calendar week.
    Mirel::ScriptRuntime::RegisterClass<JointTargetOscillator>(image);
    Mirel::ScriptRuntime::RegisterClass<CalendarWeek>(image);
}
} // namespace Game
