#pragma once

#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Tests/TestSupport/QualityLevels.h"

#include <initializer_list>

// The engine of the bridge benchmarks, set up as the bridge suites set it up.
namespace bridge_benchmark
{

// The benchmark process with the game's assembly open.
inline void OpenGameAssembly(const char* processName)
{
    StartScriptAPIBenchmarkProcess(processName);
    Game::RegisterGameAssembly();
    Mirel::ScriptRuntime::RuntimeApiOpenAssembly(Mirel::ScriptRuntime::RuntimeApiGetDomain(), Game::kGameAssemblyName);
    RememberScriptingClassLookups();
}

// A physics world, the built-in quality levels (which the controller's level set-up reads), and
// the script manager's class table, which gives the parts' collision
// messages their parameter kind; it is not started, so the scripts of the given classes are linked
// to their classes by hand.
inline void InstallPhysicsAndScripts(std::initializer_list<Mirel::ScriptRuntime::RuntimeClass*> scriptClasses)
{
    auto* physics =
        static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerPhysicsManager, physics);
    physics->InitializeAfterLoad(0);
    if (GetPhysicsModule() == nullptr)
        InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics);
    // Kept for the process, like the rest of this engine.
    QualityLevelsInstalled quality;
    quality.Install();
    quality.Keep();
    ::Object* scripts = ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetGlobalManager(kManagerMonoManager, scripts);
    static_cast<MonoManager*>(scripts)->RebuildClassIdTable();
    for (Mirel::ScriptRuntime::RuntimeClass* klass : scriptClasses)
        CreateMonoScriptForClass(klass)->Rebuild(klass);
}

} // namespace bridge_benchmark
