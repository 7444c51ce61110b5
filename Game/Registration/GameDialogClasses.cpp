/*
 * Registers the dialog classes and, in builds where MIREL_GAME_TEST_PANELS is nonzero, the test
 * panels through a second function. GameTestPanelsRegistered reports that same compile-time
 * choice.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Store/ImguiTestPanels.h"
#include "Game/UI/Dialogs/ImguiDialogs.h"
#include "Game/UI/Dialogs/OnScreenKeyboardText.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameDialogClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    // The full-screen dialogs with their holders, and the keyboard text binding with its source.
    RegisterClass<DialogResultHolder>(image);
    RegisterClass<DialogDoneHolder>(image);
    RegisterClass<ImguiMessageDialog>(image);
    RegisterClass<ImguiWaitDialog>(image);
    RegisterClass<KeyboardTextSource>(image);
    RegisterClass<OnScreenKeyboardText>(image);
#if MIREL_GAME_TEST_PANELS
    RegisterGameTestPanelClasses(image);
#endif
}

// Compiled in either kind of build; just the call above depends on the macro.
void RegisterGameTestPanelClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    RegisterClass<AdTestPanel>(image);
    RegisterClass<StoreTestOverlay>(image);
    RegisterClass<StoreTestPanel>(image);
}

bool GameTestPanelsRegistered()
{
    // The macro must be defined as a number: left undefined, it would count as 0 in the #if above
    // but fail to compile here.
    return MIREL_GAME_TEST_PANELS != 0;
}

} // namespace Game
