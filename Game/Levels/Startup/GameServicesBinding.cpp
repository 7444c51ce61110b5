#include "Game/Levels/Startup/GameServicesBinding.h"

#include "ScriptAPI/Core/Debug.h"

namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

namespace
{
constexpr const char* kNoBackendLine = "GameServicesBinding: no game services back end on this object";
} // namespace

bool GameServicesBinding::InitializeImplementation()
{
    Ref<Online::LudovaneBackend> backend = GetComponent<Online::LudovaneBackend>();
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(backend.Get())))
    {
        SetImplementation(backend);
        return false;
    }
    MirelEngine::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(kNoBackendLine)),
                                                 Ref<MirelEngine::Object>(this));
    return true;
}
} // namespace Game::Levels
