/*
 * Destroys its game object after a delay counted from Start, or on demand through DestroyNow,
 * which first cancels the pending timed call.
 */
#include "Game/Framework/Utilities/DelayedSelfDestruct.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{

void DelayedSelfDestruct::Start()
{
    Invoke(System::String::New(kDestroyMethod), delay);
}

void DelayedSelfDestruct::DestroySelf()
{
    MirelEngine::Object::Destroy(get_gameObject(), 0.0f);
}

void DelayedSelfDestruct::DestroyNow()
{
    CancelInvoke();
    DestroySelf();
}

} // namespace Tarnwell
