/*
 * Picks and starts the back end, hands over the tax table, and refreshes the products after a long
 * absence. The store front calls CreateBackend during its own start, so SetUp is the entry point.
 */
#include "Game/Store/GameInAppStore.h"

#include "Game/Store/StoreBackends.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"

#include <cmath>
#include <string>

namespace Game::Store
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

void GameInAppStore::CreateBackend()
{
    if (UseNullBackend)
    {
        Ref<NullStoreBackend> null = SR::New<NullStoreBackend>();
        Backend = Ref<StoreBackend>::FromObject(null.Get());
        Backend->Initialize(nullptr);
        return;
    }
    // The back end must sit on this game object; without one an error is logged and Backend stays
    // null.
    Backend = SR::RefCast<StoreBackend>(
        Ref<System::Object>(get_gameObject()->GetComponent(SR::TypeOf<StoreBackend>()).GetObject()));
    if (Backend.IsNull())
    {
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(kNoBackend)),
                                            Ref<ME::Object>(this));
        return;
    }
    Backend->Initialize(Ref<InAppStore>(this));
}

void GameInAppStore::SetUp()
{
    // Set first, so the table is in place while the back end starts.
    InAppStore::SetTaxTable(TaxTable::Create(kTaxRate));
    InAppStore::StartInitialization();
}

void GameInAppStore::OnApplicationPause(bool paused)
{
    OnPauseAt(paused, ME::Time::get_realtimeSinceStartup());
}

void GameInAppStore::OnPauseAt(bool paused, float now)
{
    if (paused)
    {
        pausedAt = now;
        return;
    }
    // Paused at 100 s, a resume at 280 s is exactly 180 s and refreshes nothing; one at 281 s
    // does.
    const float absence = std::fabs(now - pausedAt);
    if (absence <= kRefreshAfterSeconds)
        return;
    const std::string line = kRefreshPrefix + std::to_string(int64_t(absence)) + " s away: refreshing the store.";
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line.c_str(), line.size())));
    InAppStore::RefreshProducts();
}

} // namespace Game::Store
