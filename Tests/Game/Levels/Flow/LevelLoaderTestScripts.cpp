/*
 * Puts the level suites' doubles and the material double into one assembly image.
 */
#include "Tests/Game/Levels/Flow/LevelLoaderTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Levels/LevelTestScripts.h"

namespace loader_test
{
namespace SR = Mirel::ScriptRuntime;

std::vector<int>& MaterialSelectionDouble::Selected()
{
    // Shared by all instances, so earlier selections stay until a test clears them.
    static std::vector<int> selected;
    return selected;
}

void RegisterLoaderTestClasses(SR::AssemblyImage* image)
{
    level_test::RegisterLevelTestClasses(image);
    SR::RegisterClass<MaterialSelectionDouble>(image);
}
} // namespace loader_test
