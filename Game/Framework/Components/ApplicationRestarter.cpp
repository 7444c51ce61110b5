/*
 * RestartAfter hands a coroutine to the routine runner; it first waits on the real-time clock,
 * then clears the objects, resets time and requests the scene load, in that order.
 */
#include "Game/Framework/Components/ApplicationRestarter.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Scene/SceneManager.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> Restart(Ref<ApplicationRestarter> restarter, float seconds)
{
    co_yield ApplicationRestarter::RealtimeWait(seconds);
    Ref<MirelEngine::GameObject> own = restarter->get_gameObject();
    Ref<System::TypeArrayOf<MirelEngine::GameObject>> all = MirelEngine::Object::FindObjectsOfType<MirelEngine::GameObject>();
    for (int32_t i = 0; i < all->GetLength(); ++i)
    {
        Ref<MirelEngine::GameObject> other = (*all)[i];
        // The object that carries this routine is spared, since the steps after the loop still
        // belong to it.
        if (other.Get() != own.Get())
            MirelEngine::Object::Destroy(Ref<MirelEngine::Object>(other.Get()), 0.0f);
    }
    MirelEngine::Time::set_timeScale(1.0f);
    MirelEngine::SceneManagement::SceneManager::LoadSceneAsyncNameIndexInternal(nullptr, 0, false, true);
}
} // namespace

Ref<RoutineRunner> ApplicationRestarter::RestartAfter(float seconds)
{
    return StartOwnedRoutine(Restart(Ref<ApplicationRestarter>(this), seconds));
}

Ref<System::Collections::IEnumerator> ApplicationRestarter::RealtimeWait(float seconds)
{
    // Read when the routine first runs, not when it is created. With a start of 12 and 3 seconds,
    // it ends on the first frame at 15 or later; 0 or less ends it without yielding.
    const float start = MirelEngine::Time::get_realtimeSinceStartup();
    while (MirelEngine::Time::get_realtimeSinceStartup() < start + seconds)
        co_yield nullptr;
}

} // namespace Tarnwell
