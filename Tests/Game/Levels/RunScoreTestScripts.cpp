/*
 * Fills the run score suites' test assembly with the level suites' doubles and the vehicle
 * registry's double, so that scripts can be added from it.
 */
#include "Tests/Game/Levels/RunScoreTestScripts.h"

#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Levels/LevelTestScripts.h"

namespace run_score_test
{
void RegisterRunScoreTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    level_test::RegisterLevelTestClasses(image);
    Mirel::ScriptRuntime::RegisterClass<VehiclesSpawnedDouble>(image);
}
} // namespace run_score_test
