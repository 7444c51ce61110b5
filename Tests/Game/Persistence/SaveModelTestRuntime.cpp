/*
 * Brings up the script runtime for tests that run without an engine, and copies a writer's
 * contents out for comparison. Both assemblies are registered before they are opened by name, and
 * a failed open ends the process.
 */
#include "Tests/Game/Persistence/SaveModelTestRuntime.h"

#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWire.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/ScriptAPIAssembly.h"

#include <cstdio>
#include <cstdlib>

namespace save_model_test
{
void StartSaveModelRuntime()
{
    using namespace Mirel::ScriptRuntime;
    RuntimeApiInitialize("Save Model");
    MirelEngine::RegisterScriptAPIAssembly();
    Game::RegisterGameAssembly();
    if (RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "MirelEngine.dll") == nullptr ||
        RuntimeApiOpenAssembly(RuntimeApiGetDomain(), Game::kGameAssemblyName) == nullptr)
    {
        // The function returns nothing, so aborting is what keeps a caller from running on without
        // the assemblies.
        std::fprintf(stderr, "the script assemblies did not open\n");
        std::abort();
    }
}

std::vector<uint8_t> BytesOf(const Mirel::ProtoWire::ProtoWriter& writer)
{
    const uint8_t* data = writer.Data();
    return std::vector<uint8_t>(data, data + writer.get_Length());
}
} // namespace save_model_test
