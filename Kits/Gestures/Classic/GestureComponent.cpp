/*
 * Ties a component's enabled state to the finger update and passes each update to the subclass.
 */
#include "Kits/Gestures/Classic/GestureComponent.h"

#include "Kits/Gestures/Classic/ZavodeRereriva.h"

namespace ClassicGestures
{

Mirel::ScriptRuntime::Delegate<void()>* GestureComponent::MakeUpdateHandler()
{
    // Made anew each time; removal matches it by component and method.
    return Mirel::ScriptRuntime::Delegate<void()>::Bind<&GestureComponent::FingersUpdated>(Ref<GestureComponent>(this));
}

// An override that skips this base call gets no updates.
void GestureComponent::OnEnable()
{
    ZavodeRereriva::add_OnFingersUpdated(MakeUpdateHandler());
}

void GestureComponent::OnDisable()
{
    ZavodeRereriva::remove_OnFingersUpdated(MakeUpdateHandler());
}

void GestureComponent::FingersUpdated()
{
    // The touches are fetched at each update, not kept from enabling.
    ProcessTouches(ZavodeRereriva::get_Touches());
}

} // namespace ClassicGestures
