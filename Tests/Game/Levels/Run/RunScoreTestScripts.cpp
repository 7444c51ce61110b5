/*
 * Builds the scene that run score tests play in and fills in the doubles they steer. MakeRunLevel
 * activates a scene, puts the loader and level doubles, the state machine and the vehicle double
 * on the caller's object, and returns the last two. The classes must be registered before it adds
 * them.
 */
#include "Tests/Game/Levels/Run/RunScoreTestScripts.h"

#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Tests/Game/Levels/LevelTestScripts.h"

namespace run_score_test
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
template <class Script>
Ref<Script> Add(const Ref<MirelEngine::GameObject>& gameObject)
{
    return SR::RefCast<Script>(gameObject->AddComponent(SR::TypeOf<Script>()));
}
} // namespace

RunLevel MakeRunLevel(const Ref<MirelEngine::GameObject>& level)
{
    CreateRuntimeSceneManager();
    // Only the active scene's name is read: the test's objects stay out of its root list.
    if (GetSceneRootLists() == GetRuntimeSceneManager())
        SetSceneRootLists(nullptr);
    GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName("Canyon");
    Add<level_test::PendingRequestDouble>(level);
    // Must equal the active scene's name set above.
    Add<level_test::LevelsDouble>(level)->sceneName = Ref<System::String>(System::String::New("Canyon"));
    RunLevel run;
    run.machine = Add<Game::LevelStateMachine>(level);
    run.vehicles = Add<VehiclesSpawnedDouble>(level);
    return run;
}

void CurrentLevelIdDouble::SetLevelId(const char* id)
{
    if (id == nullptr)
    {
        // A null id means no current level, so GetCurrentLevel then returns null.
        level = nullptr;
        return;
    }
    Ref<Game::LevelDefinition> definition = SR::New<Game::LevelDefinition>();
    definition->id = System::String::New(id);
    // Only the id is set; the progress record is new and the material list empty.
    level = SR::New<Game::LevelRecord>(definition, SR::New<Game::Persistence::LevelRecord>(),
                                       Game::LevelRecord::MaterialList::New());
}

void RegisterRunScoreTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Brings in the two level_test doubles that MakeRunLevel adds.
    level_test::RegisterLevelTestClasses(image);
    Mirel::ScriptRuntime::RegisterClass<VehiclesSpawnedDouble>(image);
    Mirel::ScriptRuntime::RegisterClass<CurrentLevelIdDouble>(image);
    Mirel::ScriptRuntime::RegisterClass<ObjectValueDouble>(image);
}
} // namespace run_score_test
