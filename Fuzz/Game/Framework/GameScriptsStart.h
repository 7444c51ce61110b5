#pragma once

// The start of a fuzz target over the game's scripts: the runtime, the engine's classes, the script
// runtime under the domain name with "MirelEngine.dll" (its internal calls and the engine twin's
// manager lookups) and "MirelGame.dll" opened. Call from LLVMFuzzerInitialize.
#include "Fuzz/FuzzTarget.h"
#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/EngineTwinLookups.h"

namespace fuzz
{
inline void StartGameScripts(int* argc, char*** argv, const char* domainName)
{
    namespace SR = Mirel::ScriptRuntime;
    StartRuntime(argc, argv, kQuietLog);
    StartEngineClasses();
    FillManagerClassIds();
    Require(SR::RuntimeApiInitialize(domainName));
    MirelEngine::RegisterScriptAPIAssembly();
    Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "MirelEngine.dll") != nullptr);
    SetScriptingManagerLookups(&test_support::kEngineTwinLookups);
    RegisterAllInternalCalls();
    GetCommonScriptingClasses();
    Game::RegisterGameAssembly();
    Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), Game::kGameAssemblyName) != nullptr);
}
} // namespace fuzz
