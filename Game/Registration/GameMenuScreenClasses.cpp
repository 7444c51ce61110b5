#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Menu/LevelStarsText.h"
#include "Game/Levels/Startup/LanguageChoice.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Framework/Values/KeyedValues.h"

namespace Game
{
void RegisterGameMenuScreenClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    // The menu's first-start language choice: its buttons and the gate that opens it.
    RegisterClass<Levels::LanguageChoice>(image);
    RegisterClass<Levels::ChosenLanguageMark>(image);
    RegisterClass<Levels::FirstStartScreen>(image);
    // The level item's stars.
    RegisterClass<LevelStarsText>(image);
}
} // namespace Game
