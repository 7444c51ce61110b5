#pragma once

// The start-up of the fuzz targets that run the game's scripts, on top of FuzzTarget.h's: call from
// LLVMFuzzerInitialize.
//
//   fuzz::StartGameScripts(argc, argv, "ProfileLoadFuzz", fuzz::kTemporaryDataPath);
#include "Fuzz/FuzzTarget.h"
#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/EngineTwinLookups.h"

#include <cstdlib>
#include <filesystem>

namespace fuzz
{
enum DataPath
{
    kDefaultDataPath,
    // The persistent data path in a temporary folder of the process's own, for targets that write
    // the save folder: named before anything asks for the path, and removed with everything in it
    // when the process ends.
    kTemporaryDataPath,
};

// The runtime, the engine's classes, the script runtime under the domain name with
// "MirelEngine.dll" (its internal calls and the engine twin's manager lookups) and "MirelGame.dll"
// opened.
inline void StartGameScripts(int* argc, char*** argv, const char* domainName, DataPath dataPath = kDefaultDataPath)
{
    namespace SR = Mirel::ScriptRuntime;
    if (dataPath == kTemporaryDataPath)
    {
        static char folder[] = "/tmp/mirel-fuzz-XXXXXX";
        Require(mkdtemp(folder) != nullptr);
        setenv("XDG_DATA_HOME", folder, 1);
        std::atexit([] { std::filesystem::remove_all(folder); });
    }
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
