#pragma once

// The game's own script classes by area, for the game assembly's registration only, which calls
// them in this order after the framework's, the kits' and the save model's: a class's bases are
// registered in its own area or an earlier one. Each area is a unit of its own, so that the
// registrations' template instances compile in parallel.
namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

namespace Game
{
void RegisterGameStartupClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// The start-up area's second part, which RegisterGameStartupClasses calls in its place.
void RegisterGameStartupServicesClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameLevelClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameBridgeClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameInputClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameBaseClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameVehicleClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameRunClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameFlowClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameSceneClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameCameraClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// The effects part of the camera area, which RegisterGameCameraClasses calls in its midst.
void RegisterGameEffectsClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameViewClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameTextClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameScreenPartsClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameMenuClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameStateViewClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameScrollClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameServiceStateClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameDriveClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameLanguageClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameSelectionClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterSavedBridgeClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterTutorialDeckClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterBuildDisplayClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameAudioClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterLevelScreensClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameMenuScreenClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameReplayClipClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameReplayKeysClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameReplayRecorderClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameReplayPlayerClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameReplayFlowClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameSavedReplaysClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameStoreClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameDialogClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterGameSmallComponentClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// Per-device overrides, the setters bound to the game's services and the count-down popup.
void RegisterGameSetterClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// The utilities' codecs: JSON node trees, character JSON and the JPEG encoder.
void RegisterGameCodecClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace Game
