/*
 * Connects the game's script classes to the scripting runtime. RegisterGameAssembly gives the
 * runtime the assembly's name and a callback; the runtime supplies the image, and the callback
 * passes that same image through the framework, the kits, the save model, the preferences and then
 * each game area.
 */
#include "Game/GameAssembly.h"

#include "Game/Framework/FrameworkClasses.h"
#include "Game/Persistence/PreferenceClasses.h"
#include "Game/Persistence/SaveModelClasses.h"
#include "Game/Registration/GameClassAreas.h"
#include "Kits/KitClasses.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWireClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
namespace
{
// Reachable from outside only through the pointer handed over in RegisterGameAssembly. A new area
// needs its own call here, since declaring its function registers nothing.
void RegisterGameClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Tarnwell::RegisterFrameworkClasses(image);
    // The script kits, over the framework.
    Kits::RegisterKitClasses(image);

    // The save model and the wire it is written with.
    Mirel::ProtoWire::RegisterProtoWireClasses(image);
    Persistence::RegisterSaveModelClasses(image);

    // The typed preference values and the platform mapping.
    Persistence::RegisterPreferenceClasses(image);

    // The game's own classes, area by area (Registration/GameClassAreas.h).
    RegisterGameStartupClasses(image);
    RegisterGameLevelClasses(image);
    // Covers more than bridges: the screen metrics, the input state records, DynamicFrameRate and
    // Tarnwell::UndoAction are registered in this area too, so look there before adding such a
    // class elsewhere.
    RegisterGameBridgeClasses(image);
    RegisterGameInputClasses(image);
    RegisterGameBaseClasses(image);
    RegisterGameVehicleClasses(image);
    RegisterGameRunClasses(image);
    RegisterGameFlowClasses(image);
    RegisterGameSceneClasses(image);
    RegisterGameCameraClasses(image);
    RegisterGameViewClasses(image);
    RegisterGameTextClasses(image);
    RegisterGameScreenPartsClasses(image);
    RegisterGameMenuClasses(image);
    RegisterGameStateViewClasses(image);
    RegisterGameScrollClasses(image);
    RegisterGameServiceStateClasses(image);
    RegisterGameDriveClasses(image);
    RegisterGameLanguageClasses(image);
    RegisterGameSelectionClasses(image);
    RegisterSavedBridgeClasses(image);
    RegisterTutorialDeckClasses(image);
    RegisterBuildDisplayClasses(image);
    RegisterGameAudioClasses(image);
    RegisterLevelScreensClasses(image);
    RegisterGameMenuScreenClasses(image);
    RegisterGameReplayClipClasses(image);
    RegisterGameReplayKeysClasses(image);
    RegisterGameReplayRecorderClasses(image);
    RegisterGameReplayPlayerClasses(image);
    RegisterGameReplayFlowClasses(image);
    RegisterGameSavedReplaysClasses(image);
    RegisterGameStoreClasses(image);
    RegisterGameDialogClasses(image);
    RegisterGameSmallComponentClasses(image);
    RegisterGameSetterClasses(image);
    RegisterGameCodecClasses(image);
}
} // namespace

void RegisterGameAssembly()
{
    // Passes the function's address without calling it, so its signature has to stay the one the
    // runtime expects.
    Mirel::ScriptRuntime::RuntimeApiRegisterAssembly(kGameAssemblyName, &RegisterGameClasses);
}
} // namespace Game
