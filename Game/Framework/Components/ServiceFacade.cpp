#include "Game/Framework/Components/ServiceFacade.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

namespace Tarnwell
{
namespace ME = MirelEngine;

Ref<ServiceFacade> ServiceFacade::GetExistingInstance()
{
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(instance.Get())))
        return nullptr;
    return instance;
}

void ServiceFacade::IssueOrQueueRepeatable()
{
    if (isBusy)
    {
        isQueued = true;
        return;
    }
    RequestRepeatable();
}

void ServiceFacade::OnNativeOperationStarted()
{
    isBusy = true;
    OperationStarted.Raise();
}

void ServiceFacade::OnNativeOperationFinished()
{
    isBusy = false;
    OperationFinished.Raise();
    // The handlers may have queued the next one themselves.
    if (isQueued || autoRepeat)
    {
        isQueued = false;
        RequestRepeatable();
    }
}

void ServiceFacade::OnNativeOperationCancelled()
{
    // A cancelled operation drops what was queued behind it.
    isBusy = false;
    isQueued = false;
    OperationCancelled.Raise();
}

void ServiceFacade::Awake()
{
    if (!GetExistingInstance().IsNull())
        return;
    instance = Ref<ServiceFacade>(this);
    Ref<ME::GameObject> host = get_gameObject();
    host->set_name(System::String::New(kObjectName));
    ME::Object::DontDestroyOnLoad(Ref<ME::Object>(host.Get()));
}

void ServiceFacade::OnDestroy()
{
    if (instance.Get() == this)
        instance = nullptr;
}

} // namespace Tarnwell
