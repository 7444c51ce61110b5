#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/UI/Controls/ScrollRect.h"
#include "ScriptAPI/UI/Controls/Scrollbar.h"

// The UI library's scroll view and scroll bar with one callback each that says the player, not a
// script, moved them: screens that page or snap a list stop doing so while the player scrolls.
// The callbacks are optional. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using UserInputCallback = Mirel::ScriptRuntime::Delegate<void()>;

class NotifyingScrollRect : public MirelEngine::UI::ScrollRect
{
    MIREL_CLASS(NotifyingScrollRect, MirelEngine::UI::ScrollRect, "Game", "NotifyingScrollRect")

    MIREL_FIELD(Ref<UserInputCallback>, OnUserScroll);

    // The base's handling first, then the callback.
    void OnBeginDrag(Ref<MirelEngine::EventSystems::PointerEventData> eventData) override;
    void OnScroll(Ref<MirelEngine::EventSystems::PointerEventData> eventData) override;
    MIREL_METHOD(OnBeginDrag)
    MIREL_METHOD(OnScroll)

    Ref<MirelEngine::RectTransform> get_rectTransform() { return get_ownRectTransform(); }
    MIREL_METHOD(get_rectTransform)
};

class NotifyingScrollbar : public MirelEngine::UI::Scrollbar
{
    MIREL_CLASS(NotifyingScrollbar, MirelEngine::UI::Scrollbar, "Game", "NotifyingScrollbar")

    MIREL_FIELD(Ref<UserInputCallback>, OnUserAction);

    // The engine's press on the bar.
    void OnMouseDown();
};

} // namespace Game
