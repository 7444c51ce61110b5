/*
 * Registers the small flow suites' doubles on top of the level suites' doubles, and builds the
 * level record that the current-level double hands out.
 */
#include "Tests/Game/Levels/Scene/SmallFlowTestScripts.h"

#include "Game/Persistence/ProfileMessages.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Levels/LevelTestScripts.h"

namespace small_flow_test
{
namespace SR = Mirel::ScriptRuntime;

void CurrentLevelDouble::SetLevel(bool startsDriving)
{
    Ref<Game::LevelDefinition> definition = SR::New<Game::LevelDefinition>();
    definition->id = System::String::New("L1");
    definition->startsDriving = startsDriving;
    level = SR::New<Game::LevelRecord>(definition, SR::New<Game::Persistence::LevelRecord>(),
                                       Game::LevelRecord::MaterialList::New());
    // Comes after the new record is stored, so a listener that reads the level back during the
    // notification gets the new one.
    NotifyChanged();
}

void RegisterSmallFlowTestClasses(SR::AssemblyImage* image)
{
    level_test::RegisterLevelTestClasses(image);
    SR::RegisterClass<StateNameDouble>(image);
    SR::RegisterClass<CurrentLevelDouble>(image);
}

} // namespace small_flow_test
