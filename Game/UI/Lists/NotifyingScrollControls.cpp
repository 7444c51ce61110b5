/*
 * Hands a drag start or scroll event to the base scroll view before the optional callback, so the
 * callback runs after that handling; a bar press only runs its callback.
 */
#include "Game/UI/Lists/NotifyingScrollControls.h"

namespace Game
{

void NotifyingScrollRect::OnBeginDrag(Ref<MirelEngine::EventSystems::PointerEventData> eventData)
{
    ScrollRect::OnBeginDrag(eventData);
    if (!OnUserScroll.IsNull())
        OnUserScroll->Invoke();
}

void NotifyingScrollRect::OnScroll(Ref<MirelEngine::EventSystems::PointerEventData> eventData)
{
    ScrollRect::OnScroll(eventData);
    if (!OnUserScroll.IsNull())
        OnUserScroll->Invoke();
}

void NotifyingScrollbar::OnMouseDown()
{
    if (!OnUserAction.IsNull())
        OnUserAction->Invoke();
}

} // namespace Game
