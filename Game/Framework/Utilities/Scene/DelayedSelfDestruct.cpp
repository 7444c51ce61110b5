/*
 * Start schedules DestroySelf by name after the delay, and DestroyNow cancels that pending call
 * first, so the timer does not ask for the destroy a second time.
 */
#include "Game/Framework/Utilities/Scene/DelayedSelfDestruct.h"

#include "Game/Framework/Objects/GameObjectHelpers.h"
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
    GameObjectHelpers::DestroyNextFrame(get_gameObject());
}

void DelayedSelfDestruct::DestroyNow()
{
    CancelInvoke();
    DestroySelf();
}

} // namespace Tarnwell
