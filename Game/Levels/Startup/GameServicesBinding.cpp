#include "Game/Levels/Startup/GameServicesBinding.h"

#include "Game/Online/LudovaneBackends.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

namespace
{
constexpr const char* kNoBackendLine = "GameServicesBinding: no game services back end on this object";
} // namespace

int32_t GameServicesBinding::CreateBackend()
{
    if (MirelEngine::Application::get_isEditor() || Simulate)
        GetComponent<Online::LudovaneSimulatedBackend>();
    Ref<Online::LudovaneBackend> backend = GetComponent<Online::LudovaneBackend>();
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(backend.Get())))
    {
        set_Backend(backend);
        return Online::kStatusAccepted;
    }
    MirelEngine::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(kNoBackendLine)),
                                                 Ref<MirelEngine::Object>(this));
    return Online::kStatusNotNow;
}
} // namespace Game::Levels
