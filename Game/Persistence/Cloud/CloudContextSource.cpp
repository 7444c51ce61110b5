#include "Game/Persistence/Cloud/CloudContextSource.h"

#include "ScriptAPI/Core/Debug.h"

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

Ref<CloudContext> CloudContextSource::GetContext()
{
    if (contextCreated)
        return context;
    Ref<System::Object> chosen = useComponentProvider ? Ref<System::Object>(GetComponent<ICloudDocumentStore>().Get())
                                                      : Ref<System::Object>(SR::New<OfflineCloudStore>());
    Ref<ICloudStore> provider = SR::RefCast<ICloudStore>(chosen);
    const Ref<System::String> typeName =
        chosen.IsNull() ? Ref<System::String>(System::String::New("null")) : chosen->GetType()->get_Name();
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(
        System::String::Concat(Ref<System::String>(System::String::New(kProviderLine)), typeName).Get()));
    context = SR::New<CloudContext>(Ref<MirelEngine::MonoBehaviour>(this), provider,
                                    // Wraps as the managed sum does, so the largest version is refused too.
                                    int32_t(uint32_t(dataVersion) + 1u));
    contextCreated = true;
    return context;
}

} // namespace Game::Persistence
