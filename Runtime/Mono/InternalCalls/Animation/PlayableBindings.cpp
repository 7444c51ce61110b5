/*
 * Connects native playables with their managed twins in both directions. PlayableScripting is the
 * way from native to script: it finds callbacks, invokes them, and creates, holds and clears
 * twins. The Playable_ functions are the way back. What links the two is the twin's pointer-holder
 * field, which stores the playable's handle instead of an address, so each call resolves the
 * handle and notices a playable that is gone. InstantiateEnginePlayable or CreateEngineOwnedTwin
 * fills that field; ReleaseEnginePlayable or ClearTwinReference empties it.
 */
#include "Runtime/Mono/InternalCalls/Animation/PlayableBindings.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"


namespace
{
namespace rt = Mirel::ScriptRuntime;

// From the common table, which follows the managed code when it is reloaded.
RuntimeClass* PlayableClass()
{
    return GetCommonScriptingClasses().playable;
}

// The frame record the script callbacks receive, in the order they declare it.
struct ScriptFrameData
{
    // The callbacks get a pointer to this struct, so order and types must match the managed
    // declaration. Where double is aligned to 8 bytes, time starts at offset 8, lastTime at 16 and
    // timeScale at 24, with 4 bytes of padding after frameId.
    uint32_t frameId;
    double time;
    double lastTime;
    float timeScale;
};

// The values are listed by position, so a change in the order of ScriptFrameData must be repeated
// here.
ScriptFrameData ToScript(const PlayableFrameData& data)
{
    return {data.frameId, data.time, data.lastTime, data.timeScale};
}

// Single exit to script code for the callbacks below. An exception thrown by a script is logged
// and ends here, so the native caller carries on as after a normal return.
void Invoke(void* method, void* twin, void** arguments)
{
    ManagedObject* exception = nullptr;
    ScriptingInvokeMethod(static_cast<MethodRecord*>(method), static_cast<ManagedObject*>(twin), arguments, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
}

class PlayableScripting final : public IPlayableScripting
{
public:
    void* GetCallbackClass(void* klass) override
    {
        // Generic instances stand for their first non-generic ancestor, so that one record serves
        // every instantiation.
        RuntimeClass* current = static_cast<RuntimeClass*>(klass);
        // The walk ends at the managed Playable class or past the root. For a generic class
        // deriving from a generic class deriving from a plain class Mixer, it takes two steps and
        // returns Mixer.
        RuntimeClass* stop = PlayableClass();
        while (current != nullptr && current != stop && ScriptingClassIsGeneric(current))
            current = ScriptingClassGetParent(current);
        return current;
    }
    void* FindCallback(void* klass, const char* name) override
    {
        // Stopping before the managed Playable class means a method declared there does not count
        // as a callback; null tells the caller that no script class overrides it.
        RuntimeClass* stop = PlayableClass();
        for (RuntimeClass* current = static_cast<RuntimeClass*>(klass); current != nullptr && current != stop;
             current = ScriptingClassGetParent(current))
        {
            // The search looks at one class at a time from the most derived upwards, so an
            // override is found before the method it replaces.
            if (MethodRecord* method = FindMethodByName(current, name, -1, kFindMethodInstanceOnly | kFindMethodThisClassOnly))
                return method;
        }
        return nullptr;
    }
    void InvokePrepareFrame(void* method, void* twin, const PlayableFrameData& data) override
    {
        ScriptFrameData frame = ToScript(data);
        // Value arguments are passed as pointers to them. The frame is a local copy, which is
        // enough because the invocation finishes before this function returns.
        void* arguments[] = {&frame};
        Invoke(method, twin, arguments);
    }
    void InvokeProcessFrame(void* method, void* twin, const PlayableFrameData& data, void* playerData) override
    {
        ScriptFrameData frame = ToScript(data);
        // The frame is a value and goes by its address, whereas playerData is already a reference
        // to an object and goes as it is.
        void* arguments[] = {&frame, playerData};
        Invoke(method, twin, arguments);
    }
    void InvokeSetTime(void* method, void* twin, float time) override
    {
        // The callback takes a float, unlike the time property of the playable, which is a double.
        void* arguments[] = {&time};
        Invoke(method, twin, arguments);
    }
    void InvokeSetPlayState(void* method, void* twin, int32_t state) override
    {
        void* arguments[] = {&state};
        Invoke(method, twin, arguments);
    }
    // Allocates the object without running a constructor or storing a handle, in contrast to
    // CreateEngineOwnedTwin below.
    void* CreateTwin(void* klass) override
    {
        return ScriptingObjectNew(static_cast<RuntimeClass*>(klass));
    }
    // Returns null when the class does not fit, the allocation fails or the constructor throws, so
    // the caller must be ready to go on without a twin.
    void* CreateEngineOwnedTwin(void* klass, uint64_t handle) override
    {
        auto* twinClass = static_cast<RuntimeClass*>(klass);
        RuntimeClass* playableClass = PlayableClass();
        // The handle goes into the script playable's native slot, which no other class has.
        if (twinClass == nullptr || playableClass == nullptr || !ScriptingClassIsSubclassOf(twinClass, playableClass))
            return nullptr;
        ManagedObject* twin = ScriptingObjectNew(twinClass);
        if (twin == nullptr)
            return nullptr;
        // The constructor clears the slot, so the handle is stored after it ran.
        ManagedObject* exception = nullptr;
        ScriptingObjectRunDefaultConstructor(twin, &exception);
        if (exception != nullptr)
        {
            // The half-constructed twin is dropped before it receives the handle, so it cannot
            // reach the playable.
            LogScriptingException(exception, 0, nullptr);
            return nullptr;
        }
        SetPointerHolderField(twin, reinterpret_cast<void*>(uintptr_t(handle)));
        return twin;
    }
    void* GetTwinClass(void* twin) override { return ScriptingObjectGetClass(static_cast<ManagedObject*>(twin)); }
    // A strong handle keeps the twin from being collected while native code refers to it. The
    // handle is widened to 64 bits here and narrowed back in FreeHandle.
    uint64_t NewStrongHandle(void* twin) override
    {
        return uint64_t(ScriptingGCHandleNew(static_cast<ManagedObject*>(twin)));
    }
    // After the script runtime stopped there is no handle or twin left to touch.
    void FreeHandle(uint64_t handle) override
    {
        if (rt::RuntimeApiIsInitialized())
            ScriptingGCHandleFree(ScriptingGCHandle(handle));
    }
    // Once the field is empty, a script that still holds the twin gets a NullReferenceException
    // from calls that go through Self.
    void ClearTwinReference(void* twin) override
    {
        if (rt::RuntimeApiIsInitialized())
            SetPointerHolderField(static_cast<ManagedObject*>(twin), nullptr);
    }
};

// Has static storage because RegisterPlayableBindings hands out its address for later use.
PlayableScripting s_Scripting;

// The field has the type of a pointer but holds a number, so it must be resolved and not
// dereferenced.
PlayableHandle HandleField(ManagedObject* twin)
{
    return PlayableHandle(reinterpret_cast<uintptr_t>(GetPointerHolderField(twin)));
}

// The receiver's playable, or null when the twin is null, never had one or it is gone.
Playable* PlayableOrNull(ManagedObject* twin)
{
    return twin != nullptr ? ResolvePlayableHandle(HandleField(twin)) : nullptr;
}

// For calls that need a live playable: it raises where PlayableOrNull returns null, so the result
// can be used directly.
Playable* Self(ManagedObject* self)
{
    Playable* playable = PlayableOrNull(self);
    if (playable == nullptr)
        RaiseNullReferenceException("%s", kPointerHolderReleasedMessage);
    return playable;
}

// A null playable, such as the one behind an unconnected port, becomes a null reference for the
// script.
ManagedObject* TwinOf(Playable* playable)
{
    return playable != nullptr ? static_cast<ManagedObject*>(playable->GetManagedTwin()) : nullptr;
}

// Arrays are of the managed Playable class, or of object when the scripts have none.
RuntimeClass* ElementClass()
{
    RuntimeClass* klass = PlayableClass();
    return klass != nullptr ? klass : ScriptingGetCoreClasses().object;
}

// Keeps one element per port, in port order: with three inputs of which the second is empty, the
// result is twin, null, twin. The index in the array is therefore the port number.
ScriptingArray* TwinArray(int32_t count, Playable* (*port)(Playable*, int32_t), Playable* playable)
{
    ScriptingArray* array = ScriptingArrayNew(ElementClass(), sizeof(void*), count);
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetObject(array, i, TwinOf(port(playable, i)));
    return array;
}

// These two give TwinArray a common function type for walking either side.
Playable* InputAt(Playable* playable, int32_t port) { return playable->GetInput(port); }
Playable* OutputAt(Playable* playable, int32_t port) { return playable->GetOutput(port); }

void Playable_InstantiateEnginePlayable(ManagedObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException("%s", kPointerHolderReleasedMessage);
    // The native node is told its twin first, then the twin receives the node's handle; after both
    // steps each can find the other.
    Playable* playable = Playable::InstantiateEnginePlayable(self);
    SetPointerHolderField(self, reinterpret_cast<void*>(uintptr_t(playable->GetHandle())));
}

void Playable_ReleaseEnginePlayable(ManagedObject* self)
{
    // The handle has to be resolved before the field is cleared, since the field is where it is
    // read from. Clearing it also makes a second release harmless: it finds no playable and
    // returns.
    Playable* playable = PlayableOrNull(self);
    if (self != nullptr)
        SetPointerHolderField(self, nullptr);
    if (playable == nullptr)
        return;
    // A node the engine owns (an animator's controller node) goes on: only its twin lets go.
    if (playable->HasEngineOwnedTwin())
    {
        // The node may have been given another twin meanwhile, so it detaches just when this
        // object is the one it still refers to.
        if (playable->GetManagedTwin() == self)
            playable->DetachEngineOwnedTwin();
        return;
    }
    playable->ReleaseEnginePlayable();
}

// The playable's identity: its versioned handle, never its address.
intptr_t Playable_GetUniqueIDInternal(ManagedObject* self)
{
    // Two twins compare equal by this value exactly when they hold the same handle. A twin without
    // a playable raises instead of returning an id.
    return intptr_t(Self(self)->GetHandle());
}

int32_t Playable_GenerateUniqueId()
{
    return Playable::GenerateUniqueId();
}

int32_t Playable_SetInputWeightInternal(ManagedObject* self, int32_t index, float weight)
{
    Self(self)->SetInputWeight(index, weight);
    // A missing receiver raises before this line, so the answer is true whenever the call gets
    // this far.
    return BoolToScriptingBool(true);
}

float Playable_GetInputWeightInternal(ManagedObject* self, int32_t index)
{
    return Self(self)->GetInputWeight(index);
}

double Playable_get_time(ManagedObject* self)
{
    return Self(self)->GetTime();
}

void Playable_set_time(ManagedObject* self, double time)
{
    Self(self)->SetTime(time);
}

int32_t Playable_get_state(ManagedObject* self)
{
    return Self(self)->GetPlayState();
}

// The state travels as a plain integer in both directions and is not checked here.
void Playable_set_state(ManagedObject* self, int32_t state)
{
    Self(self)->SetPlayState(state);
}

// Missing ends do not raise: they arrive as null in Playable::Connect, whose answer is returned to
// the script.
int32_t Playable_ConnectInternal(ManagedObject* source, ManagedObject* target, int32_t sourcePort, int32_t targetPort)
{
    return BoolToScriptingBool(Playable::Connect(PlayableOrNull(source), PlayableOrNull(target), sourcePort, targetPort));
}

void Playable_DisconnectInternal(ManagedObject* target, int32_t inputPort)
{
    // Uses PlayableOrNull as well, so a target already released leads to no exception from this
    // binding.
    Playable::Disconnect(PlayableOrNull(target), inputPort);
}

int32_t Playable_get_inputCount(ManagedObject* self)
{
    return Self(self)->GetInputCount();
}

int32_t Playable_get_outputCount(ManagedObject* self)
{
    return Self(self)->GetOutputCount();
}

ManagedObject* Playable_GetInput(ManagedObject* self, int32_t index)
{
    return TwinOf(Self(self)->GetInput(index));
}

ManagedObject* Playable_GetOutput(ManagedObject* self, int32_t index)
{
    return TwinOf(Self(self)->GetOutput(index));
}

ScriptingArray* Playable_GetInputs(ManagedObject* self)
{
    Playable* playable = Self(self);
    // The port count sizes the array once, before the ports are read.
    return TwinArray(playable->GetInputCount(), &InputAt, playable);
}

ScriptingArray* Playable_GetOutputs(ManagedObject* self)
{
    Playable* playable = Self(self);
    return TwinArray(playable->GetOutputCount(), &OutputAt, playable);
}

// Fills a list supplied by the script, where GetInputs and GetOutputs create a new array. A null
// list raises ArgumentException even if the receiver is released too.
void FillPorts(ManagedObject* self, ManagedObject* list, bool inputs)
{
    // The list is checked before the receiver.
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    Playable* playable = Self(self);
    // The same flag must choose both the count here and the accessor in the lambda; mixing them
    // would read ports beyond the side's own count.
    const int32_t count = inputs ? playable->GetInputCount() : playable->GetOutputCount();
    // The twins are held by their playables' strong handles, so reading them while the list grows
    // is safe.
    FillScriptingResultsList(list, ElementClass(), count, [&](int32_t i) {
        return TwinOf(inputs ? playable->GetInput(i) : playable->GetOutput(i));
    });
}

void Playable_GetInputsInternal(ManagedObject* self, ManagedObject* list)
{
    FillPorts(self, list, true);
}

void Playable_GetOutputsInternal(ManagedObject* self, ManagedObject* list)
{
    FillPorts(self, list, false);
}

void Playable_ClearInputs(ManagedObject* self)
{
    Self(self)->ClearInputs();
}
} // namespace

void RegisterPlayableBindings()
{
    // Native playables reach script code through this object, while the registrations below serve
    // the calls coming from scripts.
    SetPlayableScripting(&s_Scripting);
    // Each under its whole name, so that the registry's strings can be searched for.
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::InstantiateEnginePlayable",
                         &Playable_InstantiateEnginePlayable);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::ReleaseEnginePlayable",
                         &Playable_ReleaseEnginePlayable);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::GetUniqueIDInternal", &Playable_GetUniqueIDInternal);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::GenerateUniqueId", &Playable_GenerateUniqueId);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::SetInputWeightInternal",
                         &Playable_SetInputWeightInternal);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::GetInputWeightInternal",
                         &Playable_GetInputWeightInternal);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::get_time", &Playable_get_time);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::set_time", &Playable_set_time);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::get_state", &Playable_get_state);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::set_state", &Playable_set_state);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::ConnectInternal", &Playable_ConnectInternal);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::DisconnectInternal", &Playable_DisconnectInternal);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::get_inputCount", &Playable_get_inputCount);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::get_outputCount", &Playable_get_outputCount);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::GetInput", &Playable_GetInput);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::GetOutput", &Playable_GetOutput);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::GetInputs", &Playable_GetInputs);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::GetOutputs", &Playable_GetOutputs);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::GetInputsInternal", &Playable_GetInputsInternal);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::GetOutputsInternal", &Playable_GetOutputsInternal);
    RegisterInternalCall("MirelEngine.Experimental.Director.Playable::ClearInputs", &Playable_ClearInputs);
}
