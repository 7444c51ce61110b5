/*
 * Turns the first pull into an immediate event and a delayed call, made by method name, that
 * raises the second one.
 */
#include "Game/Vehicles/DestructionTrigger.h"

#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}
} // namespace

void DestructionTrigger::Trigger()
{
    if (m_IsTriggered)
        return;
    // Set before the handlers run, so one that pulls the trigger again returns at once; a disabled
    // trigger is used up too.
    m_IsTriggered = true;
    if (m_ExplosionDisabled)
    {
        ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(Text(kExplosionDisabledWarning)),
                                              Ref<ME::Object>(this));
        return;
    }
    if (Triggered.HasSubscribers())
        Triggered.Raise();
    Invoke(Text(kExplodingMethod), m_Delay);
}

void DestructionTrigger::RaiseExploding()
{
    if (Exploding.HasSubscribers())
        Exploding.Raise();
}
} // namespace Game
