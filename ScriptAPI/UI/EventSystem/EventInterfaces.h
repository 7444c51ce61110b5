/*
 * Defines the contract between UI event dispatch and the components that take events. A component
 * implements the interfaces it wants; EventDispatch casts the components of an object to one
 * interface, skips behaviours that are not active and enabled, and calls the operation through a
 * functor generated from the kind list. That functor checks the record's class first, so the list
 * and the interface declarations have to agree on names and record types.
 */
#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/UI/EventSystem/MoveEventData.h"
#include "ScriptAPI/UI/EventSystem/PointerEventData.h"
#include "ScriptAPI/UI/EventSystem/SystemEventData.h"

// The interfaces a component implements to receive UI events, one operation each. Every one
// counts as the marker IEventHandler for the runtime, which is what components that take UI
// events are found by. The list macro names the seventeen kinds in dispatch order: (kind,
// interface, record the handler receives).
namespace MirelEngine::EventSystems
{

// The argument X is a macro applied to each row. EventDispatch passes one that pastes names
// together: the row for Drag becomes DragFunctor, which takes an IDragHandler and calls OnDrag
// with the record checked as PointerEventData. A new kind therefore needs a row here and an
// interface whose operation is called On plus the kind.
#define MIREL_UI_EVENT_KINDS(X) \
    X(PointerEnter, IPointerEnterHandler, PointerEventData) \
    X(PointerExit, IPointerExitHandler, PointerEventData) \
    X(PointerDown, IPointerDownHandler, PointerEventData) \
    X(PointerUp, IPointerUpHandler, PointerEventData) \
    X(PointerClick, IPointerClickHandler, PointerEventData) \
    X(PotentialDrag, IPotentialDragHandler, PointerEventData) \
    X(BeginDrag, IBeginDragHandler, PointerEventData) \
    X(Drag, IDragHandler, PointerEventData) \
    X(EndDrag, IEndDragHandler, PointerEventData) \
    X(Drop, IDropHandler, PointerEventData) \
    X(Scroll, IScrollHandler, PointerEventData) \
    X(UpdateSelected, IUpdateSelectedHandler, SystemEventData) \
    X(Select, ISelectHandler, SystemEventData) \
    X(Deselect, IDeselectHandler, SystemEventData) \
    X(Move, IMoveHandler, MoveEventData) \
    X(Submit, ISubmitHandler, SystemEventData) \
    X(Cancel, ICancelHandler, SystemEventData)

// Has no operations; it exists so that the runtime can recognise a component that takes some UI
// event, whichever kind that is.
class IEventHandler
{
    MIREL_INTERFACE(IEventHandler, "MirelEngine.EventSystems", "IEventHandler")

protected:
    // Protected and not virtual, so a handler cannot be deleted through an interface pointer; the
    // interfaces below do the same.
    ~IEventHandler() = default;
};

// The link to IEventHandler is declared to the runtime and is not a C++ base, so a pointer to this
// interface does not convert implicitly to IEventHandler*.
class IPointerEnterHandler
{
    MIREL_INTERFACE(IPointerEnterHandler, "MirelEngine.EventSystems", "IPointerEnterHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnPointerEnter(Ref<PointerEventData> eventData) = 0;
    MIREL_METHOD(OnPointerEnter)

protected:
    ~IPointerEnterHandler() = default;
};

class IPointerExitHandler
{
    MIREL_INTERFACE(IPointerExitHandler, "MirelEngine.EventSystems", "IPointerExitHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnPointerExit(Ref<PointerEventData> eventData) = 0;
    MIREL_METHOD(OnPointerExit)

protected:
    ~IPointerExitHandler() = default;
};

// When two components on one object implement this, both are called, in component order, even if
// the first one raises.
class IPointerDownHandler
{
    MIREL_INTERFACE(IPointerDownHandler, "MirelEngine.EventSystems", "IPointerDownHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnPointerDown(Ref<PointerEventData> eventData) = 0;
    MIREL_METHOD(OnPointerDown)

protected:
    ~IPointerDownHandler() = default;
};

// Taken separately from the press: a component that implements just IPointerDownHandler is not
// found when this kind is dispatched.
class IPointerUpHandler
{
    MIREL_INTERFACE(IPointerUpHandler, "MirelEngine.EventSystems", "IPointerUpHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnPointerUp(Ref<PointerEventData> eventData) = 0;
    MIREL_METHOD(OnPointerUp)

protected:
    ~IPointerUpHandler() = default;
};

// Dispatch does not filter by mouse button; a handler that wants one button, as Toggle does, tests
// the record itself.
class IPointerClickHandler
{
    MIREL_INTERFACE(IPointerClickHandler, "MirelEngine.EventSystems", "IPointerClickHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnPointerClick(Ref<PointerEventData> eventData) = 0;
    MIREL_METHOD(OnPointerClick)

protected:
    ~IPointerClickHandler() = default;
};

// Independent of IBeginDragHandler, so a component may take either one without the other.
class IPotentialDragHandler
{
    MIREL_INTERFACE(IPotentialDragHandler, "MirelEngine.EventSystems", "IPotentialDragHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnPotentialDrag(Ref<PointerEventData> eventData) = 0;
    MIREL_METHOD(OnPotentialDrag)

protected:
    ~IPotentialDragHandler() = default;
};

class IBeginDragHandler
{
    MIREL_INTERFACE(IBeginDragHandler, "MirelEngine.EventSystems", "IBeginDragHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnBeginDrag(Ref<PointerEventData> eventData) = 0;
    MIREL_METHOD(OnBeginDrag)

protected:
    ~IBeginDragHandler() = default;
};

class IDragHandler
{
    MIREL_INTERFACE(IDragHandler, "MirelEngine.EventSystems", "IDragHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnDrag(Ref<PointerEventData> eventData) = 0;
    MIREL_METHOD(OnDrag)

protected:
    ~IDragHandler() = default;
};

// Not implied by IDragHandler; a component that must clean up after a drag has to implement this
// as well.
class IEndDragHandler
{
    MIREL_INTERFACE(IEndDragHandler, "MirelEngine.EventSystems", "IEndDragHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnEndDrag(Ref<PointerEventData> eventData) = 0;
    MIREL_METHOD(OnEndDrag)

protected:
    ~IEndDragHandler() = default;
};

// Receives the same record class as the drag kinds, so the handler can read pointerDrag from it.
class IDropHandler
{
    MIREL_INTERFACE(IDropHandler, "MirelEngine.EventSystems", "IDropHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnDrop(Ref<PointerEventData> eventData) = 0;
    MIREL_METHOD(OnDrop)

protected:
    ~IDropHandler() = default;
};

class IScrollHandler
{
    MIREL_INTERFACE(IScrollHandler, "MirelEngine.EventSystems", "IScrollHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnScroll(Ref<PointerEventData> eventData) = 0;
    MIREL_METHOD(OnScroll)

protected:
    ~IScrollHandler() = default;
};

// From here on the kinds no longer carry pointer data; this one gets the general record, which
// leads to the selected object and the current input module.
class IUpdateSelectedHandler
{
    MIREL_INTERFACE(IUpdateSelectedHandler, "MirelEngine.EventSystems", "IUpdateSelectedHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnUpdateSelected(Ref<SystemEventData> eventData) = 0;
    MIREL_METHOD(OnUpdateSelected)

protected:
    ~IUpdateSelectedHandler() = default;
};

class ISelectHandler
{
    MIREL_INTERFACE(ISelectHandler, "MirelEngine.EventSystems", "ISelectHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnSelect(Ref<SystemEventData> eventData) = 0;
    MIREL_METHOD(OnSelect)

protected:
    ~ISelectHandler() = default;
};

class IDeselectHandler
{
    MIREL_INTERFACE(IDeselectHandler, "MirelEngine.EventSystems", "IDeselectHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnDeselect(Ref<SystemEventData> eventData) = 0;
    MIREL_METHOD(OnDeselect)

protected:
    ~IDeselectHandler() = default;
};

// The one kind with MoveEventData: passing a plain SystemEventData makes the functor raise
// ArgumentException, which Execute logs before going on to the next handler.
class IMoveHandler
{
    MIREL_INTERFACE(IMoveHandler, "MirelEngine.EventSystems", "IMoveHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnMove(Ref<MoveEventData> eventData) = 0;
    MIREL_METHOD(OnMove)

protected:
    ~IMoveHandler() = default;
};

// Toggle implements this beside IPointerClickHandler, so it can be switched without a pointer.
class ISubmitHandler
{
    MIREL_INTERFACE(ISubmitHandler, "MirelEngine.EventSystems", "ISubmitHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnSubmit(Ref<SystemEventData> eventData) = 0;
    MIREL_METHOD(OnSubmit)

protected:
    ~ISubmitHandler() = default;
};

// Under ExecuteHierarchy, an object whose only handler is disabled counts as having none, and the
// event moves on to its parent.
class ICancelHandler
{
    MIREL_INTERFACE(ICancelHandler, "MirelEngine.EventSystems", "ICancelHandler")
    MIREL_IMPLEMENTS(IEventHandler)
    virtual void OnCancel(Ref<SystemEventData> eventData) = 0;
    MIREL_METHOD(OnCancel)

protected:
    ~ICancelHandler() = default;
};

} // namespace MirelEngine::EventSystems
