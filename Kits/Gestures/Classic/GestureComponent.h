#pragma once

#include "Kits/Gestures/Classic/Fingers/FingerList.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Component.h"

// The root of every classic component that works on the fingers (the finger event detector and
// every recognizer): while enabled it hears the singleton's finger update and is handed the list
// of the fingers that are down. Main thread only.
namespace ClassicGestures
{
using Mirel::ScriptRuntime::Ref;

// The one delegate type of the events a classic detector or recognizer raises: the raiser itself.
template <class T>
using SourceEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<T>)>;
template <class T>
using SourceEvent = Mirel::ScriptRuntime::Event<void(Ref<T>)>;

class GestureComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(GestureComponent, MirelEngine::MonoBehaviour, "ClassicGestures", "GestureComponent")

    // Hooks without a body here; subclasses call them as their base.
    virtual void Awake() {}
    virtual void Start() {}
    // Subscribed to the singleton's finger update exactly while enabled, in the order of enabling.
    virtual void OnEnable();
    virtual void OnDisable();
    virtual void ProcessTouches(Ref<IFingerList> touches) = 0;
    MIREL_METHOD(ProcessTouches)

    // The finger update's handler: the singleton's touches to ProcessTouches.
    void FingersUpdated();
    MIREL_METHOD(FingersUpdated)

private:
    Mirel::ScriptRuntime::Delegate<void()>* MakeUpdateHandler();
};

} // namespace ClassicGestures
