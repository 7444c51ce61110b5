/*
 * Parses a test's own text into a language table on the first request and hands out the stored
 * table afterwards; registration puts this script beside the level suites' doubles.
 */
#include "Tests/Game/Levels/Tutorial/TutorialTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Levels/LevelTestScripts.h"

namespace tutorial_test
{
namespace SR = Mirel::ScriptRuntime;

Ref<Game::LanguageTable> StepTexts::LoadTable(Ref<System::String> language)
{
    // A language already stored is not parsed again, so a later change to tableText has no effect
    // on it.
    if (FindLanguage(language).IsNull())
    {
        Ref<Game::LanguageTable> table = SR::New<Game::LanguageTable>(Ref<Game::LocalizationService>(this), language);
        table->Load(tableText);
        AddLanguage(table);
    }
    return FindLanguage(language);
}

void RegisterTutorialTestClasses(SR::AssemblyImage* image)
{
    level_test::RegisterLevelTestClasses(image);
    SR::RegisterClass<StepTexts>(image);
}
} // namespace tutorial_test
