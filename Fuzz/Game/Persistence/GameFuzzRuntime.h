#pragma once

// The start-up of the targets that run game classes: the engine's classes, the script runtime with
// the script API and game assemblies and every internal call, and a persistent data path in a
// temporary folder of its own (named before anything asks for the path).
#include "Fuzz/FuzzTarget.h"
#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/EngineTwinLookups.h"

#include <cstdlib>
#include <filesystem>

namespace game_fuzz
{
inline void StartGameRuntime(int* argc, char*** argv, const char* domainName)
{
    static char folder[] = "/tmp/mirel-fuzz-XXXXXX";
    fuzz::Require(mkdtemp(folder) != nullptr);
    setenv("XDG_DATA_HOME", folder, 1);
    // Removed with everything in it when the process ends.
    std::atexit([] { std::filesystem::remove_all(folder); });
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    FillManagerClassIds();
    fuzz::Require(Mirel::ScriptRuntime::RuntimeApiInitialize(domainName));
    MirelEngine::RegisterScriptAPIAssembly();
    fuzz::Require(Mirel::ScriptRuntime::RuntimeApiOpenAssembly(Mirel::ScriptRuntime::RuntimeApiGetDomain(),
                                                               "MirelEngine.dll") != nullptr);
    SetScriptingManagerLookups(&test_support::kEngineTwinLookups);
    RegisterAllInternalCalls();
    GetCommonScriptingClasses();
    Game::RegisterGameAssembly();
    fuzz::Require(Mirel::ScriptRuntime::RuntimeApiOpenAssembly(Mirel::ScriptRuntime::RuntimeApiGetDomain(),
                                                               Game::kGameAssemblyName) != nullptr);
}
} // namespace game_fuzz
