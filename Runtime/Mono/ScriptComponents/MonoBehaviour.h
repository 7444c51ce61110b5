#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The script component: a game script on a game object (or a scriptable object) and its calls into the script.

class MonoScript;
class AudioCustomFilter;
struct ObjectGUIState;
struct Coroutine;

// The component that carries a game script: it names its script asset (MonoScript), owns the
// managed instance of the script class as its managed twin, stores the script's fields after its
// own, and turns the engine's life cycle, per-frame updates and messages into calls of the
// script's methods through the class's method table (MonoScriptCache). Scriptable objects are
// script components without a game object. Main thread; the loading thread reads and binds one it
// has not handed over yet.
class alignas(64) MonoBehaviour : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, 114)

public:
    explicit MonoBehaviour(MemoryLabel label);
    // Frees the GUI state; the coroutine list must be empty by now.
    ~MonoBehaviour() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void Reset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool HasPerObjectTypeTree() const override { return true; }
    uint32_t GetMessageInterestBits() const override;
    void WillDestroyComponent() override;
    void DeactivateComponent(uint32_t deactivationMode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void RegisterWithManager() override;
    void UnregisterFromManager() override;
    // Drops the update nodes' direct calls, which hold the twin, before it changes.
    void SetCachedScriptingObject(ScriptingObjectPtr object) override;
    // The one operation added after Behaviour's: one OnGUI call for a GUI event.
    virtual void CallOnGUI(void* eventArguments);

    // The class set-up: the message handler of class 114, the field renames, the scripting layer's
    // component support and message receiver, the enabled-state animation binding.
    static void InitializeClass();
    static void CleanupClass();

    // --- The script ---
    RuntimeClass* GetClass() const;
    // The script asset's instance id and, when managed code made it, the instance to bind.
    void SetScript(InstanceID scriptID, ManagedObject* instance = nullptr);
    void SetScriptClass(RuntimeClass* klass, ManagedObject* instance = nullptr);
    void CopyScriptFrom(const MonoBehaviour& source);
    InstanceID GetScriptInstanceID() const { return m_Script.GetInstanceID(); }
    // The script asset, or null.
    MonoScript* GetScriptObject() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // -1 without a record.
    int32_t GetScriptType() const;
    // "namespace.class", the class alone for an empty namespace; empty without either.
    core::string GetScriptClassDisplayName() const;
    // The managed twin, or null.
    ManagedObject* GetInstance() const { return static_cast<ManagedObject*>(GetCachedScriptingObject()); }
    // Methods of the script are not called for a persistent state-machine behaviour that is not
    // shared between animators.
    bool MayCallScript() const;
    // The fixed slot's method, or null without a method table.
    MethodRecord* GetMethod(int32_t slot) const { return m_Methods != nullptr ? m_Methods[slot] : nullptr; }

    // --- Calls ---
    // No arguments; a method with parameters is not called. True when no exception was raised.
    bool CallMethod(MethodRecord* method);
    // A parameterless method of that name in the class or its bases; true when one was called.
    bool CallMethodByName(const char* name);
    // One argument converted to the method's parameter when it can be, else through the managed
    // InvokeMember; the exception is the caller's to log.
    ManagedObject* CallMethodWithArgument(MethodRecord* method, ManagedObject* argument, ManagedObject** exception);
    // The same, logging an exception, and a returned enumerator runs as a coroutine.
    Coroutine* CallMethodMaybeCoroutine(MethodRecord* method, ManagedObject* argument);
    // Instance methods of the class and its bases; null without an instance.
    MethodRecord* FindMethod(const char* name) const;
    // Lets a self-managed script object know it is being unloaded; false when the call destroyed
    // the instance.
    bool CallDisableForUnload();
    // Runs "Main" and Start once, on the first of the start call, an update, OnGUI, an image
    // effect or a render-object call.
    void EnsureStarted();
    // The camera's call with the source and destination render textures.
    void RenderImageFilter(Object* source, Object* destination);
    void CallRenderObject();

    // --- Audio ---
    // The sound-processing unit of the custom filter, made first when the script reads audio and
    // the game object is active; null without an audio module or "OnAudioFilterRead".
    void* GetAudioFilterUnit();
    void* GetExistingAudioFilterUnit() const;

    // --- State ---
    bool IsAwoken() const { return m_DidAwake; }
    bool IsStarted() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    int32_t GetGUIValue() const { return m_GUIValue; }
    // The control ids of this behaviour's OnGUI, made on first use.
    ObjectGUIState& GetObjectGUIState();
    // The head of the running coroutines; Coroutine links and unlinks itself.
    Coroutine*& GetCoroutineListHead() { return m_Coroutines; }

private:
    bool IsGameObjectActiveInHierarchy() const;
    bool IsSelfManaged() const;
    void LogMissingScript() const;
    void RebuildFromClass(RuntimeClass* klass, ManagedObject* instance);
    void ReleaseScriptCache();
    void LeaveAllLists();
    // OnDisable, then "OnDisableINTERNAL"; false when the instance died in them.
    bool CallDisable(ManagedObject* instance);
    // Awake once; an exception disables the component. False when the instance died in it.
    bool CallAwake();
    void CallUpdateSlot(int32_t slot);
    // The steady case of CallUpdateSlot (started, registered, with the method): false when it is
    // not that case and nothing was called. It sets the node's direct call when the case will hold
    // until something the component clears it for changes.
    bool CallSteadyUpdate(int32_t slot, DirectUpdateListNode& node);
    // The update nodes' direct call: context is the method, target the twin.
    static void CallDirectUpdate(const void* context, void* target, InstanceID instanceID);
    void ForgetDirectCalls();
    void SwitchAudioFilter(bool bypass);

    // What a per-frame call reads comes first, next to the base classes' fields.
    MonoScriptCache* m_ScriptCache = nullptr;
    MethodRecord* const* m_Methods = nullptr;
    DirectUpdateListNode m_UpdateNode;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
    int32_t m_GUIValue = 1;
    DirectUpdateListNode m_FixedUpdateNode;
    DirectUpdateListNode m_LateUpdateNode;
    UpdateListNode m_GUINode;
    UpdateListNode m_RenderObjectNode;
    PPtr<MonoScript> m_Script;
    core::string m_Name;
    Coroutine* m_Coroutines = nullptr;
    ObjectGUIState* m_GUIState = nullptr;
    AudioCustomFilter* m_AudioFilter = nullptr;
};

// ResetToDefaults, Reset and, when awake is set, the set-up of a new object (load mode 4).
void ResetAndAwakeNewObject(Object& object, bool awake);
// The types the class's attributes require, from the managed AttributeHelperEngine.
ScriptingArray* GetRequiredComponentsOfScriptClass(RuntimeClass* klass);
// Whether the method's return type is System.Collections.IEnumerator.
bool MethodReturnsEnumerator(MethodRecord* method);
// A 32-bit integer from a double or single argument: truncated toward zero, saturated at the
// limits, NaN giving 0.
int32_t SaturatingTruncateToInt32(double value);
