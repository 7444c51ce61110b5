#pragma once

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/EventSystem/EventInterfaces.h"
#include "ScriptAPI/UI/ListPool.h"

// MirelEngine.EventSystems.EventDispatch: finds the components on a game object (or up its
// hierarchy) that take one kind of UI event and calls them through that kind's functor. A
// handler's exception is logged and the next handler still runs. Handler lists, component lists
// and hierarchy chains are borrowed from the pools and given back, so dispatch allocates nothing
// once the pools are warm, and a handler may dispatch again (nested walks each own their chain).
// Main thread only.
namespace MirelEngine::EventSystems
{

// Calls one handler's operation with the event's record.
template <class T>
using EventFunctor = void (*)(T* handler, Ref<EventDataBase> eventData);

class EventDispatch final : public System::Object
{
    MIREL_CLASS(EventDispatch, System::Object, "MirelEngine.EventSystems", "EventDispatch")
    using ComponentList = System::Collections::Generic::List<Ref<Component>>;
    using TransformList = System::Collections::Generic::List<Ref<Transform>>;

    // The record as R; a record of another class raises ArgumentException, none raises
    // NullReferenceException.
    template <class R>
    static Ref<R> CheckEventData(Ref<EventDataBase> data)
    {
        if (data.IsNull())
            Mirel::ScriptRuntime::Raise<System::NullReferenceException>("Event data is missing.");
        Ref<R> typed = Mirel::ScriptRuntime::RefCast<R>(data);
        if (typed.IsNull())
            Mirel::ScriptRuntime::Raise<System::ArgumentException>(
                "Invalid type: %s passed to event expecting %s",
                Mirel::ScriptRuntime::RuntimeApiClassGetName(data->GetRuntimeClass()),
                Mirel::ScriptRuntime::RuntimeApiClassGetName(R::StaticClass()));
        return typed;
    }

    // One functor per kind: pointerEnterHandler, pointerExitHandler, ... cancelHandler.
#define MIREL_UI_EVENT_FUNCTOR(Kind, Interface, Record)                                                      \
    static void Kind##Functor(Interface* handler, Ref<EventDataBase> eventData)                              \
    {                                                                                                        \
        handler->On##Kind(CheckEventData<Record>(eventData));                                                \
    }
    MIREL_UI_EVENT_KINDS(MIREL_UI_EVENT_FUNCTOR)
#undef MIREL_UI_EVENT_FUNCTOR

    // T is implemented and, for a behaviour, the behaviour is active and enabled.
    template <class T>
    static bool IsEligibleReceiver(const Ref<Component>& component)
    {
        if (Mirel::ScriptRuntime::RefCast<T>(component).IsNull())
            return false;
        Ref<Behaviour> behaviour = Mirel::ScriptRuntime::RefCast<Behaviour>(component);
        return behaviour.IsNull() || behaviour->get_isActiveAndEnabled();
    }

    // Appends the eligible T handlers of an active object, in component order.
    template <class T>
    static void CollectHandlers(Ref<GameObject> gameObject, Ref<ComponentList> results)
    {
        if (results.IsNull())
            Mirel::ScriptRuntime::Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: results");
        if (!EngineObjectIsAlive(Ref<MirelEngine::Object>(gameObject.Get())) || !gameObject->get_activeInHierarchy())
            return;
        UI::PooledList<Ref<Component>> components;
        gameObject->GetComponents<Component>(components.Get());
        for (int32_t i = 0; i < components->Count(); ++i)
        {
            Ref<Component> component = components[i];
            if (IsEligibleReceiver<T>(component))
                results->Add(component);
        }
    }

    // Calls the functor on every eligible handler of the target; true when there was one (a
    // handler that raised still counts).
    template <class T>
    static bool Execute(Ref<GameObject> target, Ref<EventDataBase> eventData, EventFunctor<T> functor)
    {
        UI::PooledList<Ref<Component>> handlers;
        CollectHandlers<T>(target, handlers.Get());
        for (int32_t i = 0; i < handlers->Count(); ++i)
        {
            Ref<T> handler = Mirel::ScriptRuntime::RefCast<T>(handlers[i]);
            try
            {
                functor(handler.Get(), eventData);
            }
            catch (const Mirel::ScriptRuntime::ManagedException& raised)
            {
                Debug::DebugLogExceptionMessage(Ref<System::Exception>(raised.GetException()));
            }
        }
        return handlers->Count() > 0;
    }

    // Execute on the root, then on each ancestor, up to the first that had a handler; that object,
    // or none.
    template <class T>
    static Ref<GameObject> ExecuteHierarchy(Ref<GameObject> root, Ref<EventDataBase> eventData, EventFunctor<T> functor)
    {
        UI::PooledList<Ref<Transform>> chain;
        BuildTransformChain(root, chain.Get());
        for (int32_t i = 0; i < chain->Count(); ++i)
        {
            Ref<GameObject> gameObject = chain[i]->get_gameObject();
            if (Execute<T>(gameObject, eventData, functor))
                return gameObject;
        }
        return nullptr;
    }

    template <class T>
    static bool CanHandle(Ref<GameObject> gameObject)
    {
        UI::PooledList<Ref<Component>> handlers;
        CollectHandlers<T>(gameObject, handlers.Get());
        return handlers->Count() != 0;
    }

    // The first of the root and its ancestors that has an eligible T handler; none at the top.
    template <class T>
    static Ref<GameObject> FindHandlerUpward(Ref<GameObject> root)
    {
        if (!EngineObjectIsAlive(Ref<MirelEngine::Object>(root.Get())))
            return nullptr;
        for (Ref<Transform> t = root->get_transform(); EngineObjectIsAlive(Ref<MirelEngine::Object>(t.Get())); t = t->get_parent())
        {
            Ref<GameObject> gameObject = t->get_gameObject();
            if (CanHandle<T>(gameObject))
                return gameObject;
        }
        return nullptr;
    }

    // The root's transform and each ancestor up to the top; empty for none.
    static void BuildTransformChain(Ref<GameObject> root, Ref<TransformList> chain)
    {
        chain->Clear();
        if (!EngineObjectIsAlive(Ref<MirelEngine::Object>(root.Get())))
            return;
        for (Ref<Transform> t = root->get_transform(); EngineObjectIsAlive(Ref<MirelEngine::Object>(t.Get())); t = t->get_parent())
            chain->Add(t);
    }
};

} // namespace MirelEngine::EventSystems
