/*
 * Connects the native GUI passes to scripts in both directions. Native code calls the managed GUI
 * through a table of function pointers, whose methods come from a cache filled on first use and
 * again when script classes reload; behaviours reach the native pass through the module object. An
 * exception raised in a script's GUI code is first offered to the managed GUI and logged only if
 * it is not taken. The module, the GUI states and the manager are created and destroyed together
 * by life-cycle callbacks, and the per-frame hooks do nothing while no manager is published.
 */
#include "Runtime/Mono/Subsystems/IMGUIModule.h"

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIStyleText.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Shaders/LifecycleCallbacks.h"

#include <cstring>

namespace
{
constexpr const char* kEngineAssembly = "MirelEngine.dll";
constexpr const char* kEngineNamespace = "MirelEngine";

// The managed methods the passes run, found on first use and again after every fill of the
// script manager's class cache. The managed GUI's begin, end and window calls come with its
// classes: until a class has the method, its entry stays empty and nothing is invoked.
struct IMGUIScriptMethods
{
    MethodRecord* makeMasterEventCurrent = nullptr;
    MethodRecord* callWindowDelegate = nullptr;
    RuntimeClass* guiSkin = nullptr;
    RuntimeClass* guiStyle = nullptr;
    MethodRecord* getGUITargetAttrValue = nullptr;
    MethodRecord* endGUIFromException = nullptr;
    MethodRecord* beginGUI = nullptr;
    MethodRecord* endGUI = nullptr;
    RuntimeClass* sliderState = nullptr;
    MethodRecord* setMouseMoved = nullptr;
};

// These pointers belong to the currently loaded script classes. Read them through Methods() at
// each use instead of keeping a copy, because ClearMethods empties the table and RebuildMethods
// may fill it with different ones.
IMGUIScriptMethods s_Methods;
bool s_MethodsBuilt = false;
bool s_PairRegistered = false;
IMGUIModule* s_Module = nullptr;
GUIStyleTextMedia s_StyleMedia;
GUIManager* s_Manager = nullptr;

// The lookup may come back empty, so each user of a method entry tests it for null before building
// an invocation.
MethodRecord* Method(const char* className, const char* methodName)
{
    return TryFindScriptingMethod(kEngineAssembly, kEngineNamespace, className, methodName);
}

void RebuildMethods()
{
    s_Methods.makeMasterEventCurrent = Method("Event", "Internal_MakeMasterEventCurrent");
    s_Methods.callWindowDelegate = Method("GUI", "CallWindowDelegate");
    s_Methods.guiSkin = FindScriptingClass(kEngineAssembly, kEngineNamespace, "GUISkin");
    s_Methods.guiStyle = FindScriptingClass(kEngineAssembly, kEngineNamespace, "GUIStyle");
    s_Methods.getGUITargetAttrValue = Method("GUITargetAttribute", "GetGUITargetAttrValue");
    s_Methods.endGUIFromException = Method("GUIUtility", "EndGUIFromException");
    s_Methods.beginGUI = Method("GUIUtility", "BeginGUI");
    s_Methods.endGUI = Method("GUIUtility", "EndGUI");
    s_Methods.sliderState = FindScriptingClass(kEngineAssembly, kEngineNamespace, "SliderState");
    s_Methods.setMouseMoved = Method("SendMouseEvents", "SetMouseMoved");
    s_MethodsBuilt = true;
}

void ClearMethods()
{
    s_Methods = IMGUIScriptMethods();
    s_MethodsBuilt = false;
}

const IMGUIScriptMethods& Methods()
{
    // ClearMethods resets only s_MethodsBuilt, so the next use after a clear looks everything up
    // again but does not register the callback pair a second time.
    if (!s_MethodsBuilt)
    {
        if (!s_PairRegistered)
        {
            s_PairRegistered = true;
            RegisterCallbackPair(&RebuildMethods, &ClearMethods);
        }
        // The first caller needs the table at once and cannot wait for the next cache fill to run
        // the registered callback.
        RebuildMethods();
    }
    return s_Methods;
}

// An exception out of GUI code is offered to the managed GUI's end; taken, the pass goes on.
GUIScriptOutcome Offer(ManagedObject* exception, InstanceID instanceID)
{
    // The managed method's boolean answer decides: true means it took the exception and nothing is
    // logged here. When it answers false, or the method is not there, the exception is logged
    // against instanceID.
    if (MethodRecord* end = Methods().endGUIFromException)
    {
        ScriptingInvocation invocation(end);
        invocation.Arguments().AddObject(exception);
        invocation.logException = true;
        if (invocation.InvokeBoolean())
            return kGUIScriptExceptionHandled;
    }
    LogScriptingException(exception, instanceID, "");
    return kGUIScriptExceptionLogged;
}

void MakeMasterEventCurrent(int32_t display)
{
    if (MethodRecord* method = Methods().makeMasterEventCurrent)
    {
        ScriptingInvocation invocation(method);
        invocation.Arguments().AddInt(display);
        invocation.Invoke();
    }
}

void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t layout)
{
    if (MethodRecord* method = Methods().beginGUI)
    {
        ScriptingInvocation invocation(method);
        invocation.Arguments().AddInt(skinMode);
        invocation.Arguments().AddInt(instanceID);
        invocation.Arguments().AddInt(layout);
        invocation.Invoke();
    }
}

void EndGUI(int32_t layout)
{
    if (MethodRecord* method = Methods().endGUI)
    {
        ScriptingInvocation invocation(method);
        invocation.Arguments().AddInt(layout);
        invocation.Invoke();
    }
}

GUIScriptOutcome InvokeOnGUI(void* method, void* instance, int32_t instanceID)
{
    ManagedObject* exception = nullptr;
    ScriptingInvokeMethod(static_cast<MethodRecord*>(method), static_cast<ManagedObject*>(instance), nullptr, &exception);
    return exception != nullptr ? Offer(exception, instanceID) : kGUIScriptReturned;
}

GUIScriptOutcome CallWindowFunction(const GUIWindow& window)
{
    MethodRecord* method = Methods().callWindowDelegate;
    if (method == nullptr)
        return kGUIScriptReturned;
    ScriptingInvocation invocation(method);
    // The exception is fetched through the pointer given to Invoke and passed to Offer, which
    // decides whether it gets logged.
    invocation.logException = false;
    ScriptingArguments& arguments = invocation.Arguments();
    // The window holds its function, skin and style as GC handles, so the targets are fetched anew
    // for each call. The order of the arguments has to match the parameters of CallWindowDelegate.
    arguments.AddObject(ScriptingGCHandleGetTarget(window.function));
    arguments.AddInt(window.id);
    arguments.AddObject(ScriptingGCHandleGetTarget(window.skin));
    arguments.AddInt(window.forceRect ? 1 : 0);
    arguments.AddFloat(window.rect.width);
    arguments.AddFloat(window.rect.height);
    arguments.AddObject(ScriptingGCHandleGetTarget(window.style));
    ManagedObject* exception = nullptr;
    invocation.Invoke(&exception);
    // A window function is not tied to one behaviour here, so the exception is offered with
    // instance ID 0.
    return exception != nullptr ? Offer(exception, 0) : kGUIScriptReturned;
}

GUIStyle* StyleOfHandle(uint32_t handle)
{
    return static_cast<GUIStyle*>(GetPointerHolderField(ScriptingGCHandleGetTarget(handle)));
}

void ReleaseHandle(uint32_t handle)
{
    ScriptingGCHandleFree(handle);
}

void SetMouseMoved()
{
    if (MethodRecord* method = Methods().setMouseMoved)
        ScriptingInvocationNoArgs(method).Invoke();
}

// The table is filled by position: an entry added or moved in GUIScriptCalls has to be added or
// moved here as well.
const GUIScriptCalls kScriptCalls = {
    &MakeMasterEventCurrent, &BeginGUI, &EndGUI, &InvokeOnGUI, &CallWindowFunction, &StyleOfHandle, &ReleaseHandle,
    &SetMouseMoved,
};

// The cast is unchecked, so a behaviour handed to the calls below must be a MonoBehaviour.
MonoBehaviour& Script(Behaviour& behaviour)
{
    return static_cast<MonoBehaviour&>(behaviour);
}

const GUIBehaviourCalls kBehaviourCalls = {
    [](Behaviour& behaviour, int32_t layout, int32_t skinMode, int32_t display) {
        // The used flag starts as false and travels back in this struct. If the script's call
        // never reaches the GUI pass, the event is therefore reported as not used.
        GUIBehaviourEventArguments arguments{layout, skinMode, display, false};
        Script(behaviour).CallOnGUI(&arguments);
        return arguments.used;
    },
    [](Behaviour& behaviour) { return Script(behaviour).GetGUIValue(); },
    [](Behaviour& behaviour) { return Script(behaviour).GetUseGUILayout(); },
    [](Behaviour& behaviour) { return &Script(behaviour).GetObjectGUIState(); },
};

void DoNothing()
{
}

// Only the address matters: it is the key by which the registry recognises this module's entry.
constinit char s_RegistrationMark = 0;
} // namespace

RuntimeClass* IMGUIModule::GetGUIStyleClass() const
{
    return Methods().guiStyle;
}

int32_t IMGUIModule::GetGUITargetDisplayMask(void* scriptClass)
{
    MethodRecord* method = Methods().getGUITargetAttrValue;
    if (scriptClass == nullptr || method == nullptr)
        return 1;
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddObject(ScriptingClassGetTypeObject(static_cast<RuntimeClass*>(scriptClass)));
    invocation.Arguments().AddString("OnGUI");
    ManagedObject* exception = nullptr;
    ManagedObject* boxed = invocation.Invoke(&exception);
    if (exception != nullptr || boxed == nullptr)
        return 1;
    // A boxed answer of 4 is returned as 4, while -1 becomes 1, the same result as for a class
    // without an answer.
    int32_t mask = -1;
    std::memcpy(&mask, ScriptingObjectUnbox(boxed), sizeof(mask));
    return mask == -1 ? 1 : mask;
}

void IMGUIModule::JoinGUIList(UpdateListNode& node, int32_t /*guiValue*/)
{
    if (GUIManager* manager = GetGUIManager())
        manager->AddGUIBehaviour(node);
}

void IMGUIModule::CallOnGUI(ObjectGUIState& state, void* eventArguments, void* method, void* instance,
                            int32_t instanceID)
{
    auto* arguments = static_cast<GUIBehaviourEventArguments*>(eventArguments);
    // GetGUIState is reached only while the states exist. On this early return the used flag keeps
    // the value the caller gave it.
    if (arguments == nullptr || !HaveGUIStates())
        return;
    arguments->used = DoGUI(GetGUIState(), state, arguments->layout, arguments->skinMode, method, instance, instanceID);
}

// The module's own slots are filled last, so code that finds the module there also finds the
// states, the manager and the script calls in place. A second call without a shutdown between
// changes nothing.
void CreateIMGUIModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = MIREL_NEW(IMGUIModule, kMemDefault);
    CreateGUIStates();
    s_Manager = MIREL_NEW(GUIManager, kMemDefault, kBehaviourCalls);
    SetGUIManager(s_Manager);
    SetGUIScriptCalls(&kScriptCalls);
    SetGUIStyleMedia(&s_StyleMedia);
    SetIMGUIModule(s_Module);
    SetIMGUIBehaviourCalls(s_Module);
}

void DestroyIMGUIModule()
{
    if (s_Module == nullptr)
        return;
    // The slots that lead to the module are emptied before anything is destroyed, and the
    // manager's slot before the manager is deleted, so the frame hooks find null rather than a
    // deleted object.
    SetIMGUIBehaviourCalls(nullptr);
    SetIMGUIModule(nullptr);
    DestroyGUIStates();
    SetGUIManager(nullptr);
    MIREL_DELETE(s_Manager, kMemDefault);
    s_Manager = nullptr;
    SetGUIScriptCalls(nullptr);
    SetGUIStyleMedia(nullptr);
    MIREL_DELETE(s_Module, kMemDefault);
    s_Module = nullptr;
}

void IMGUIUpdateInput()
{
    if (GUIManager* manager = GetGUIManager())
        manager->ProcessInputEvents();
}

void IMGUIRenderDisplay(int32_t display)
{
    GUIManager* manager = GetGUIManager();
    // Valid displays run from 0 to kGUIDisplayCount - 1; other numbers are ignored without a
    // message.
    if (manager == nullptr || display < 0 || display >= kGUIDisplayCount)
        return;
    // Cleared before the repaint and not after it, so that a value set during the pass remains.
    if (InputManager* input = GetInputManager())
        input->SetTextFieldInput(false);
    manager->Repaint(display);
}

void RegisterIMGUIModule(RuntimeCallbackRegistry& registry)
{
    // Two guards work at different levels. The mark keeps one entry per registry; the static flag
    // keeps the life-cycle callbacks to one registration per process, so a second registry gains
    // its entry without start-up being registered twice.
    if (registry.Contains(nullptr, nullptr, &s_RegistrationMark))
        return;
    registry.Register(nullptr, nullptr, 0, &s_RegistrationMark);
    static bool s_LifecycleRegistered = false;
    if (s_LifecycleRegistered)
        return;
    s_LifecycleRegistered = true;
    LifecycleCallbacks& lifecycle = GetLifecycleCallbacks();
    lifecycle.moduleStartup.Register(&CreateIMGUIModule);
    lifecycle.moduleUnused.Register(&DoNothing);
    lifecycle.moduleShutdown.Register(&DestroyIMGUIModule);
}
