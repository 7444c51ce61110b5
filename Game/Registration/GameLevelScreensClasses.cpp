#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Views/LevelScreenParts.h"
#include "Game/Levels/Views/ReplayScreenParts.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Levels/SavedReplays/ReplayBinders.h"
#include "Game/Levels/SavedReplays/ReplayListItem.h"
#include "Game/Levels/SavedReplays/SavedReplayPlayer.h"
#include "Game/UI/Dialogs/ConfirmationDialog.h"
#include "Game/UI/Dialogs/TextInputDialog.h"

namespace Game
{
void RegisterLevelScreensClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The level screens' own parts: the playing level as context, material and undo buttons, the run's stars,
    // back to the menu and the menu's level list on the way back.
    Mirel::ScriptRuntime::RegisterClass<SelectedLevelContext>(image);
    Mirel::ScriptRuntime::RegisterClass<MaterialSelectButton>(image);
    Mirel::ScriptRuntime::RegisterClass<UndoButtonAction>(image);
    Mirel::ScriptRuntime::RegisterClass<RunStarsText>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelMenuAction>(image);
    Mirel::ScriptRuntime::RegisterClass<PendingSelectionScreen>(image);
    // The replay screens' own parts: the saved-replay list and its rows, play, confirm, a dialog's text field.
    Mirel::ScriptRuntime::RegisterClass<ReplayListView>(image);
    Mirel::ScriptRuntime::RegisterClass<ReplayListRow>(image);
    Mirel::ScriptRuntime::RegisterClass<PlaySelectedReplayAction>(image);
    Mirel::ScriptRuntime::RegisterClass<ConfirmDialogButton>(image);
    Mirel::ScriptRuntime::RegisterClass<DialogInputField>(image);
}
} // namespace Game
