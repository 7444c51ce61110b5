#pragma once

#include "ScriptAPI/UI/EventSystem/EventInterfaces.h"
#include "ScriptAPI/UI/EventSystem/PointerEventData.h"

// A click as the input module delivers it: a fresh pointer record of the left button (or the one
// named) handed to the control's click handler, with no event system behind it. For suites that
// test what a click does rather than how the pointer reaches the control.
template <class Control>
void ClickWith(const Mirel::ScriptRuntime::Ref<Control>& control,
               MirelEngine::EventSystems::PointerButton button = MirelEngine::EventSystems::PointerButton::Left)
{
    Mirel::ScriptRuntime::Ref<MirelEngine::EventSystems::PointerEventData> data =
        MirelEngine::EventSystems::PointerEventData::New(nullptr);
    data->button = button;
    control->OnPointerClick(data);
}
