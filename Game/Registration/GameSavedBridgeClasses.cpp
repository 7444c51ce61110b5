#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/SavedBridges/BridgeDialogs.h"
#include "Game/Levels/SavedBridges/BridgeListItem.h"
#include "Game/Levels/SavedBridges/LevelBridgesBinder.h"
#include "Game/Levels/SavedBridges/SavedBridgeLoader.h"
#include "Game/UI/Dialogs/ConfirmationDialog.h"
#include "Game/UI/Dialogs/TextInputDialog.h"
#include "Game/UI/Lists/SelectableListItem.h"
#include "Game/UI/Text/TimeFormatter.h"
#include "Game/UI/Dialogs/SavedEntryDialogs.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Progress/ItemContexts.h"

namespace Game
{
void RegisterSavedBridgeClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The user interface's dialog and list-item bases and the date formatter.
    Mirel::ScriptRuntime::RegisterClass<TextInputDialog>(image);
    Mirel::ScriptRuntime::RegisterClass<ConfirmationDialog>(image);
    // The saved entries' rename and delete dialogs, the bases of the bridges' and the replays'.
    Mirel::ScriptRuntime::RegisterGenericClass<RenameEntryDialog>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<DeleteEntryDialog>(image);
    Mirel::ScriptRuntime::RegisterClass<SelectableListItem>(image);
    Mirel::ScriptRuntime::RegisterClass<TimeFormatter>(image);
    // The saved-bridge screen: its three dialogs, the loader, the list item and the list's binder.
    Mirel::ScriptRuntime::RegisterClass<SaveBridgeDialog>(image);
    Mirel::ScriptRuntime::RegisterClass<RenameBridgeDialog>(image);
    Mirel::ScriptRuntime::RegisterClass<DeleteBridgeDialog>(image);
    Mirel::ScriptRuntime::RegisterClass<SavedBridgeLoader>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeListItem>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelBridgesBinder>(image);
}
} // namespace Game
