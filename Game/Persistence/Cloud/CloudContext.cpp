#include "Game/Persistence/Cloud/CloudContext.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game::Persistence
{

CloudContext::CloudContext(Ref<MirelEngine::MonoBehaviour> owner, Ref<ICloudStore> provider, int32_t attempts)
{
    if (attempts <= 0)
        Mirel::ScriptRuntime::Raise<System::ArgumentOutOfRangeException>("attempts");
    monoBehaviour = owner;
    store = provider;
    this->attempts = attempts;
}

} // namespace Game::Persistence
