#include "Game/Store/StoreStartUp.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"

#include <cmath>
#include <string>

namespace Game::Store
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

void StoreStartUp::Start()
{
    if (useBuiltInProvider)
    {
        Ref<BuiltInStoreProvider> builtIn = SR::New<BuiltInStoreProvider>();
        provider = Ref<IStoreProvider>::FromObject(builtIn.Get());
        provider->StartProvider(nullptr);
        return;
    }
    providerStarted = true;
    provider = SR::RefCast<IStoreProvider>(
        Ref<System::Object>(get_gameObject()->GetComponent(SR::TypeOf<IStoreProvider>()).GetObject()));
    if (provider.IsNull())
    {
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(kNoProvider)),
                                            Ref<ME::Object>(this));
        return;
    }
    provider->StartProvider(InAppStore::get_Current());
}

void StoreStartUp::ConfigureDefaultPrices()
{
    Ref<PriceTable> table = SR::New<PriceTable>();
    for (const char* key : kPriceKeys)
        table->Set(Ref<System::String>(System::String::New(key)), kDefaultPrice);
    InAppStore::SetDefaultPrices(table);
    InAppStore::StartStore();
}

void StoreStartUp::Restore()
{
    InAppStore::RestorePurchases();
}

void StoreStartUp::OnApplicationPause(bool paused)
{
    OnPauseAt(paused, ME::Time::get_realtimeSinceStartup());
}

void StoreStartUp::OnPauseAt(bool paused, float now)
{
    if (paused)
    {
        pausedAt = now;
        return;
    }
    const float absence = std::fabs(now - pausedAt);
    if (absence <= kRefreshAfterSeconds)
        return;
    const std::string line = kRefreshPrefix + std::to_string(int64_t(absence)) + " s away: refreshing the store.";
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line.c_str(), line.size())));
    InAppStore::Refresh();
}

} // namespace Game::Store
