/*
 * Ties a native component to the managed instance of its script class and calls the script's
 * methods through a slot table held in a script cache. SetScript and SetScriptClass lead to
 * RebuildFromClass, which swaps cache and instance; RegisterWithManager then joins the lists the
 * script has methods for and runs Awake and OnEnable, while the start methods wait for
 * EnsureStarted. Script code can destroy the component during a call, so methods copy the instance
 * and instance id to locals first and test ScriptingObjectHasNativeObject before touching members
 * again. InitializeClass installs the hooks through which other systems reach this code.
 */
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"


#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Graphics/CameraImageEffects.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Modules/IAudio.h"
#include "Runtime/Modules/IMGUIBehaviourCalls.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptComponentSupport.h"
#include "Runtime/Mono/Messages/ScriptMessageDispatch.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/Subsystems/NetworkScripting.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Textures/RenderTexture.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace
{
constexpr ClassID kCameraClassID = 20;
constexpr const char kLogFile[] = "";

// Handed to LogMessage as the line of kLogFile, so a message reports the same line wherever its
// call stands in this code.
enum LogLine : int
{
    kLineDestroyImmediate = 246,
    kLineScriptTypeWarning = 1498,
    kLineCouldNotInstantiate = 1522,
    kLineNeedsScriptableObject = 1593,
    kLineNeedsCompile = 1599,
    kLineMissingScript = 1655,
    kLineNoParameters = 781,
    kLineOneParameter = 787,
};

void LogWithInstance(const core::string& text, int line, uint32_t mode, InstanceID instanceID)
{
    LogMessage(text.c_str(), 0, kLogFile, line, mode, instanceID, 0, 0);
}

RuntimeClass* EnumeratorClass()
{
    // The class held by the manager is preferred; the search by name serves calls made while there
    // is no manager or its entry is still empty.
    if (MonoManager* manager = GetMonoManager())
    {
        if (RuntimeClass* klass = manager->GetCoreScriptingClasses().iEnumerator)
            return klass;
    }
    return FindClassInAssemblies("System.Collections", "IEnumerator");
}

// The per-frame call of a method the class's record checked to take no parameters.
void InvokeChecked(MethodRecord* method, ManagedObject* instance, InstanceID instanceID)
{
    // The exception ends here as a log entry, so a throwing script does not stop the caller's
    // loop. The id is a parameter because the component may be gone by the time the exception is
    // logged.
    ManagedObject* exception = nullptr;
    ScriptingInvokeMethod(method, instance, nullptr, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, instanceID, "");
}

void StartCallback(Object* object, void*)
{
    // Runs some time after it was scheduled, so the instance and the right to call are tested
    // again. If an update or GUI call has started the script meanwhile, EnsureStarted returns at
    // once.
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
    if (behaviour.GetInstance() != nullptr && behaviour.MayCallScript())
        behaviour.EnsureStarted();
}

void RenderImageCallback(Object* behaviour, RenderTexture* source, RenderTexture* destination)
{
    // The address of this function together with the behaviour is what AddImageEffect receives and
    // RemoveImageEffect receives again, so both calls must name the same function.
    static_cast<MonoBehaviour*>(behaviour)->RenderImageFilter(source, destination);
}

bool HasStartEntry(const MonoBehaviour& behaviour)
{
    // Asked both when the start call is scheduled and when it is cancelled, so the two decisions
    // agree for the same method table.
    return behaviour.GetMethod(kScriptCoroutineStart) != nullptr || behaviour.GetMethod(kScriptCoroutineMain) != nullptr;
}

// The boxed number of the target class for a double, single or 32-bit integer argument; null when
// the argument is none of those three.
ManagedObject* ConvertNumber(ManagedObject* argument, int32_t fromCode, int32_t toCode)
{
    const void* value = ScriptingObjectUnbox(argument);
    // A double holds any float and any 32-bit integer exactly, so nothing is lost on the way in.
    // Going on to a single can round: the integer 16777217 arrives as 16777216.
    double number = 0.0;
    switch (fromCode)
    {
        case Mirel::ScriptRuntime::kTypeR8: number = *static_cast<const double*>(value); break;
        case Mirel::ScriptRuntime::kTypeR4: number = double(*static_cast<const float*>(value)); break;
        case Mirel::ScriptRuntime::kTypeI4: number = double(*static_cast<const int32_t*>(value)); break;
        default: return nullptr;
    }
    const ScriptingCoreClasses& core = ScriptingGetCoreClasses();
    switch (toCode)
    {
        case Mirel::ScriptRuntime::kTypeR8:
            return ScriptingObjectBox(core.doubleClass, &number);
        case Mirel::ScriptRuntime::kTypeR4:
        {
            const float single = float(number);
            return ScriptingObjectBox(core.single, &single);
        }
        case Mirel::ScriptRuntime::kTypeI4:
        {
            // An integer argument is copied without the detour through double. Other numbers lose
            // their fraction and are clamped: 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
            const int32_t integer = fromCode == Mirel::ScriptRuntime::kTypeI4 ? *static_cast<const int32_t*>(value)
                                                                              : SaturatingTruncateToInt32(number);
            return ScriptingObjectBox(core.int32, &integer);
        }
        default: return nullptr;
    }
}

bool IsConvertibleNumber(int32_t code)
{
    return code == Mirel::ScriptRuntime::kTypeR8 || code == Mirel::ScriptRuntime::kTypeR4 ||
           code == Mirel::ScriptRuntime::kTypeI4;
}

int32_t TypeCodeOfClass(RuntimeClass* klass)
{
    return klass != nullptr ? ScriptingTypeGetType(ScriptingClassGetType(klass)) : 0;
}

MonoScriptComponentSupport s_ComponentSupport;
} // namespace

bool MethodReturnsEnumerator(MethodRecord* method)
{
    // The declared return type has to be IEnumerator itself; a method declared to return a class
    // that implements it does not count. The null test keeps two failed lookups from comparing as
    // equal.
    RuntimeClass* returned = ScriptingClassFromType(ScriptingMethodGetReturnType(method));
    return returned != nullptr && returned == EnumeratorClass();
}

int32_t SaturatingTruncateToInt32(double value)
{
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, which
    // is undefined for a value that does not fit the integer.
    if (std::isnan(value))
        return 0;
    // Both limits are exact as doubles, so the comparisons do not round. 2147483647.5 returns the
    // maximum here, and what reaches the last line lies strictly between the limits.
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

MonoBehaviour::MonoBehaviour(MemoryLabel label) : Behaviour(label)
{
    // The lists link nodes, not components; the owner pointer is the way back from a node to its
    // component and stays the same for the component's life.
    m_UpdateNode.owner = this;
    m_FixedUpdateNode.owner = this;
    m_LateUpdateNode.owner = this;
    m_GUINode.owner = this;
    m_RenderObjectNode.owner = this;
}

MonoBehaviour::~MonoBehaviour()
{
    // Made on demand by GetObjectGUIState, so it is null for a component whose GUI state was never
    // asked for.
    if (m_GUIState != nullptr)
        MIREL_DELETE(m_GUIState, kMemBaseObject);
}

namespace
{
// A behaviour read from a file holds its script's instance before the file's layout check.
void BindStoredScriptBeforeRead(Object& object, InstanceID script)
{
    // When Transfer later reads the same script id, SetScript returns early and the instance bound
    // here is kept.
    if (object.GetClassID() == MonoBehaviour::kClassID)
        static_cast<MonoBehaviour&>(object).SetScript(script);
}
// The camera manager's call of a render-object behaviour; only script components join its list.
void CallRenderObjectOf(Behaviour& behaviour)
{
    if (IsDerivedFrom(behaviour, MonoBehaviour::kClassID))
        static_cast<MonoBehaviour&>(behaviour).CallRenderObject();
}
} // namespace

void MonoBehaviour::InitializeClass()
{
    // Installs hooks shared by the whole process. The last five set below, from the component
    // support to the render-object call, are taken out by CleanupClass in reverse order.
    Mirel::ScriptRuntime::RuntimeApiSetMessageFailureHandler(&LogCaughtScriptingException);
    InstallNetworkScripting();
    // Tools that set up the classes without messages or renames (the content builder) skip those.
    if (GetMessageHandler() != nullptr)
        RegisterAllMessagesHandler(kClassID, &HandleScriptComponentMessage, &ScriptComponentCanHandleMessage);
    if (GetFieldRenameRegistry() != nullptr)
    {
        // The arguments are the type's name, the field's earlier name and its present name, so
        // data stored under the earlier name still finds its field.
        RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
        RegisterFieldRename("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
        // The stored listeners of serializable events under their earlier names.
        RegisterFieldRename("ListenerArguments", "objectArgument", "m_ObjectValue");
        RegisterFieldRename("ListenerArguments", "objectArgumentAssemblyTypeName", "m_ObjectValueTypeName");
        RegisterFieldRename("ListenerArguments", "intArgument", "m_IntValue");
        RegisterFieldRename("ListenerArguments", "floatArgument", "m_FloatValue");
        RegisterFieldRename("ListenerArguments", "stringArgument", "m_StringValue");
        RegisterFieldRename("PersistentListener", "instance", "m_TargetObject");
        RegisterFieldRename("PersistentListener", "methodName", "m_Method");
        RegisterFieldRename("PersistentListener", "mode", "m_ArgumentMode");
        RegisterFieldRename("PersistentListener", "arguments", "m_ArgumentValues");
        // Two earlier names lead to m_ListenerState, this one and the plain one on the next line;
        // a file may hold either.
        RegisterFieldRename("PersistentListener", "m_Enabled", "m_ListenerState");
        RegisterFieldRename("PersistentListener", "enabled", "m_ListenerState");
        RegisterFieldRename("PersistentListenerGroup", "m_Listeners", "m_ListenerRecords");
        RegisterFieldRename("SerializedEvent", "m_PersistentListeners", "m_PersistentGroup");
        // The canvas UI's graphic material and the mask's show-graphic switch under their earlier
        // names (a script's own fields sit in the behaviour's node).
        RegisterFieldRename("MonoBehaviour", "m_Mat", "m_Material");
        RegisterFieldRename("MonoBehaviour", "m_ShowGraphic", "m_ShowMaskGraphic");
        // The layout groups' child alignment.
        RegisterFieldRename("MonoBehaviour", "m_Alignment", "m_ChildAlignment");
        // The raw image's texture and the image's sprite.
        RegisterFieldRename("MonoBehaviour", "m_Tex", "m_Texture");
        RegisterFieldRename("MonoBehaviour", "m_Frame", "m_Sprite");
    }
    SetScriptComponentSupport(&s_ComponentSupport);
    InstallScriptMessageReceiver();
    RegisterMonoBehaviourPropertyBinding();
    SetStoredScriptBinder(&BindStoredScriptBeforeRead);
    CameraManager::SetRenderObjectCall(&CallRenderObjectOf);
}

void MonoBehaviour::CleanupClass()
{
    CameraManager::SetRenderObjectCall(nullptr);
    SetStoredScriptBinder(nullptr);
    UnregisterMonoBehaviourPropertyBinding();
    UninstallScriptMessageReceiver();
    // The support is cleared while it is still the one installed here; one that was set later by
    // someone else stays in place.
    if (GetScriptComponentSupport() == &s_ComponentSupport)
        SetScriptComponentSupport(nullptr);
}

// --- The script ---

MonoScript* MonoBehaviour::GetScriptObject() const
{
    // A component read on the loading thread finds its script through the loading-thread lookup.
    Object* object = ResolveLoadedReference(m_Script.GetInstanceID(), !CurrentThreadIsMainThread());
    // The id may resolve to nothing or to an object of another class, and both count as having no
    // script. The class test is what makes the cast valid.
    return object != nullptr && IsDerivedFrom(*object, MonoScript::kClassID) ? static_cast<MonoScript*>(object)
                                                                             : nullptr;
}

RuntimeClass* MonoBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t MonoBehaviour::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

core::string MonoBehaviour::GetScriptClassDisplayName() const
{
    // The script asset's own full name comes first. Without an asset the name is built from the
    // class: Mover in the namespace Game gives "Game.Mover", and without a namespace just "Mover".
    if (MonoScript* script = GetScriptObject())
        return script->GetScriptFullClassName();
    RuntimeClass* klass = GetClass();
    if (klass == nullptr)
        return core::string();
    core::string name(ScriptingClassGetNamespace(klass));
    if (!name.empty())
        name += ".";
    name += ScriptingClassGetName(klass);
    return name;
}

bool MonoBehaviour::MayCallScript() const
{
    // False in one case: a persistent state-machine behaviour that is not shared between
    // animators. A component without a script cache passes, so callers test the instance as well.
    return m_ScriptCache == nullptr || !m_ScriptCache->isStateMachineBehaviour || m_ScriptCache->sharedBetweenAnimators ||
           !IsPersistent();
}

bool MonoBehaviour::IsSelfManaged() const
{
    if (m_ScriptCache == nullptr)
        return false;
    // Decides who gets OnEnable and OnDisable without going through the manager: objects derived
    // from ScriptableObject, and state-machine behaviours under the same condition that
    // MayCallScript sets for them.
    if (!m_ScriptCache->isStateMachineBehaviour)
        return m_ScriptCache->scriptType == kScriptTypeScriptableObjectDerived ||
               m_ScriptCache->scriptType == kScriptTypeEditorScriptableObjectDerived;
    return m_ScriptCache->sharedBetweenAnimators || !IsPersistent();
}

bool MonoBehaviour::IsGameObjectActiveInHierarchy() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void MonoBehaviour::LogMissingScript() const
{
    if (!IsPlayModeActive())
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    LogWithInstance(FormatString("The referenced script on this Behaviour (Game Object '%s') is missing!",
                           gameObject != nullptr ? gameObject->GetName() : "<null>"),
                    kLineMissingScript, kLogScriptingWarning, GetInstanceID());
}

void MonoBehaviour::SetScript(InstanceID scriptID, ManagedObject* instance)
{
    // The same id again keeps the instance with its field values, so a repeated read does not
    // rebuild the component. An instance passed along with an unchanged id is not bound.
    if (scriptID == m_Script.GetInstanceID())
    {
        if (GetClass() == nullptr)
            LogMissingScript();
        return;
    }
    // The id is stored first because GetScriptObject, here and again inside RebuildFromClass,
    // resolves the script from m_Script.
    m_Script.SetInstanceID(scriptID);
    MonoScript* script = GetScriptObject();
    RebuildFromClass(script != nullptr ? script->GetClass() : nullptr, instance);
}

void MonoBehaviour::SetScriptClass(RuntimeClass* klass, ManagedObject* instance)
{
    if (klass == nullptr)
    {
        LogMissingScript();
        return;
    }
    // A class that has a script asset is bound through SetScript, so that m_Script holds the
    // asset's id. A class without one is bound directly and m_Script keeps its value.
    MonoManager* manager = GetMonoManager();
    if (MonoScript* script = manager != nullptr ? manager->FindScriptForClass(klass) : nullptr)
    {
        const char* name = ScriptingClassGetName(klass);
        if (!IsValidScriptType(script->GetScriptType()))
            LogWithInstance(FormatString("Instance of %s couldn't be created. The the script class needs to derive from "
                                   "ScriptableObject.", name),
                            kLineNeedsScriptableObject, kLogError, 0);
        else if (script->GetClass() != nullptr)
        {
            SetScript(script->GetInstanceID(), instance);
            return;
        }
        else
            LogWithInstance(FormatString("Instance of %s couldn't be created. All script needs to successfully compile "
                                   "first!", name),
                            kLineNeedsCompile, kLogError, 0);
    }
    RebuildFromClass(klass, instance);
}

void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& source)
{
    // The asset is preferred because its id is then stored in the copy as well; the bare class
    // serves sources that were bound without an asset.
    if (MonoScript* script = source.GetScriptObject())
        SetScript(script->GetInstanceID());
    else
        SetScriptClass(source.GetClass());
}

void MonoBehaviour::ReleaseScriptCache()
{
    // The list nodes hold raw method pointers and m_Methods points into the record's table, so
    // both are cleared before the record is released. Releasing first would leave them pointing
    // into a record this component no longer holds.
    ForgetDirectCalls();
    m_Methods = nullptr;
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* record = m_ScriptCache;
        m_ScriptCache = nullptr;
        // The component's script class goes with it.
        GameObject::NoteComponentSearchesChanged();
        record->Release();
    }
}

void MonoBehaviour::RebuildFromClass(RuntimeClass* klass, ManagedObject* instance)
{
    // Unregistering calls OnDisable through the old instance and method table, so it has to come
    // before either is dropped. The flag remembers whether to register again at the end.
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        UnregisterFromManager();

    if (GetInstance() != nullptr)
        SetCachedScriptingObject(nullptr);
    ReleaseScriptCache();

    // The script asset named by m_Script decides the class; the klass argument counts when no
    // asset can be found.
    if (MonoScript* script = GetScriptObject())
        m_ScriptCache = AcquireScriptCache(script->GetClass(), script->IsEditorScript(), this);
    else
        m_ScriptCache = AcquireScriptCache(klass, true, this);
    GameObject::NoteComponentSearchesChanged();

    // The record is read without a null test: an unusable class shows in its script type, not in a
    // missing record. Returning here leaves m_Methods null, the component without an instance and,
    // if it was registered, off the manager's lists.
    if (!IsValidScriptType(m_ScriptCache->scriptType))
    {
        if (IsPlayModeActive())
            LogWithInstance(ScriptTypeErrorMessage(m_ScriptCache->scriptType, GetScriptClassDisplayName().c_str()).c_str(),
                            kLineScriptTypeWarning, kLogScriptingWarning, GetInstanceID());
        return;
    }
    // Points into the record's own table, so it is valid just as long as this component holds the
    // record; ReleaseScriptCache clears the two together.
    m_Methods = m_ScriptCache->methods.data();

    // An instance handed in is bound as it is, with no constructor run here. A new one is bound
    // before its default constructor runs, so the constructor already has a component behind it. A
    // throwing constructor is logged and the instance stays bound.
    if (instance != nullptr)
        BindManagedTwin(instance, this);
    else if (ManagedObject* created = ScriptingObjectNew(m_ScriptCache->klass))
    {
        ManagedObject* bound = BindManagedTwin(created, this);
        ManagedObject* exception = nullptr;
        ScriptingObjectRunDefaultConstructor(bound, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, ScriptingObjectGetInstanceId(bound), "");
    }
    if (GetInstance() == nullptr && IsPlayModeActive())
        LogWithInstance(FormatString("The script behaviour '%s' could not be instantiated!", GetScriptClassDisplayName().c_str()),
                        kLineCouldNotInstantiate, kLogScriptingWarning, GetInstanceID());

    // Puts the component back when it was registered before and now has an instance. This joins
    // the lists of the new method table and may call Awake and OnEnable.
    if (wasAdded && GetInstance() != nullptr)
        RegisterWithManager();
}

// --- Set-up and the managers ---

bool MonoBehaviour::CallAwake()
{
    // Set before the call: if Awake leads back here, for example by enabling its own component,
    // RegisterWithManager finds the flag set and does not call Awake a second time.
    m_DidAwake = true;
    MethodRecord* awake = GetMethod(kScriptAwake);
    if (awake == nullptr)
        return true;
    ManagedObject* instance = GetInstance();
    const bool succeeded = CallMethod(awake);
    // False tells the caller that Awake destroyed the component, so it must return without
    // touching a member. The local instance can still be asked.
    if (!ScriptingObjectHasNativeObject(instance))
        return false;
    // An Awake that threw disables the component, yet the result stays true because the component
    // still exists. RegisterWithManager therefore tests GetEnabled as well.
    if (!succeeded)
        SetEnabled(false);
    return true;
}

void MonoBehaviour::InitializeAfterLoad(int awakeMode)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->UpdateSupportedMessages();
    ManagedObject* instance = GetInstance();
    if (instance == nullptr)
    {
        Behaviour::InitializeAfterLoad(awakeMode);
        return;
    }
    // Both answers are taken before any script code runs, and the decisions below use these
    // copies.
    const bool mayCall = MayCallScript();
    const bool active = IsGameObjectActiveInHierarchy();
    if ((awakeMode & 0x10) != 0 && active && mayCall)
    {
        if (MethodRecord* applied = GetMethod(kScriptDidApplyAnimationProperties))
        {
            CallMethod(applied);
            if (!ScriptingObjectHasNativeObject(instance))
                return;
        }
    }
    // No Awake here: for an enabled component on an active object RegisterWithManager makes that
    // call, after the lists have been joined.
    if (mayCall && GetEnabled() && active)
    {
        Behaviour::InitializeAfterLoad(awakeMode);
        return;
    }
    // A disabled behaviour on an active object gets Awake here but no OnEnable. A scriptable
    // object has no game object, so active is false, but selfManaged is true and it gets Awake
    // followed by OnEnable. Once m_DidAwake is set neither holds.
    const bool wakeHere = mayCall && !m_DidAwake && active;
    const bool selfManaged = !m_DidAwake && IsSelfManaged();
    if (!wakeHere && !selfManaged)
    {
        Behaviour::InitializeAfterLoad(awakeMode);
        return;
    }
    if (!CallAwake())
        return;
    if (selfManaged)
    {
        if (MethodRecord* onEnable = GetMethod(kScriptOnEnable))
        {
            CallMethod(onEnable);
            if (!ScriptingObjectHasNativeObject(instance))
                return;
        }
    }
    Behaviour::InitializeAfterLoad(awakeMode);
}

void MonoBehaviour::RegisterWithManager()
{
    ManagedObject* instance = GetInstance();
    if (instance == nullptr || !MayCallScript())
        return;
    const InstanceID instanceID = GetInstanceID();

    // The scheduled call starts scripts that have no update method to do it for them. If an update
    // comes first, m_DidStart keeps the start methods from running twice.
    if (HasStartEntry(*this))
    {
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->Schedule(&StartCallback, instanceID, nullptr, nullptr,
                              DelayedCallMode::FixedStep | DelayedCallMode::Frame | DelayedCallMode::FrameStart, -10.0f,
                              0.0f);
    }

    // The execution order comes from the script asset, 0 without one, and places the component in
    // the three update lists; the render-object and GUI lists are joined without it.
    MonoScript* script = GetScriptObject();
    const int32_t order = script != nullptr ? script->GetExecutionOrder() : 0;
    // A list is joined when the script has the matching method, so a script without one costs
    // nothing per frame. A new method table therefore needs a new registration, as
    // RebuildFromClass does.
    if (GetMethod(kScriptUpdate) != nullptr)
    {
        if (BehaviourManager* manager = GetBehaviourManagerPtr())
            manager->Join(m_UpdateNode, order);
    }
    if (GetMethod(kScriptFixedUpdate) != nullptr)
    {
        if (FixedBehaviourManager* manager = GetFixedBehaviourManagerPtr())
            manager->Join(m_FixedUpdateNode, order);
    }
    if (GetMethod(kScriptLateUpdate) != nullptr)
    {
        if (LateBehaviourManager* manager = GetLateBehaviourManagerPtr())
            manager->Join(m_LateUpdateNode, order);
    }
    if (GetMethod(kScriptRenderObject) != nullptr)
    {
        if (CameraManager* cameras = GetCameraManagerPtr())
            cameras->JoinRenderObjectBehaviours(m_RenderObjectNode);
    }
    if (GetMethod(kScriptGUI) != nullptr)
    {
        if (IIMGUIBehaviourCalls* gui = GetIMGUIBehaviourCalls())
        {
            m_GUIValue = gui->GetGUIValueForClass(GetClass());
            gui->JoinGUIList(m_GUINode, m_GUIValue);
        }
        else
            LogPrintf("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
    }

    // The joins stand before the script calls. If Awake or OnEnable disables or destroys the
    // component, the early returns follow, and nothing after them could put it back on a list it
    // has just left.
    if (!m_DidAwake)
    {
        // The order of the two tests matters: after a false from CallAwake the component is gone
        // and GetEnabled must not be reached.
        if (!CallAwake() || !GetEnabled())
            return;
    }
    if (MethodRecord* onEnable = GetMethod(kScriptOnEnable); onEnable != nullptr && IsGameObjectActiveInHierarchy())
    {
        CallMethod(onEnable);
        if (!ScriptingObjectHasNativeObject(instance) || !GetEnabled())
            return;
    }
    // Added after OnEnable, and only when a camera sits on the same game object. The two
    // attributes on the script's method are passed on as flags with the effect.
    if (MethodRecord* renderImage = GetMethod(kScriptRenderImageFilter))
    {
        Component* camera = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentByClassId(kCameraClassID) : nullptr;
        ICameraImageEffects* effects = GetCameraImageEffects();
        if (camera != nullptr && effects != nullptr)
        {
            const CommonScriptingClasses& common = GetCommonScriptingClasses();
            const bool opaque = common.imageEffectOpaque != nullptr &&
                                ScriptingMethodHasAttribute(renderImage, common.imageEffectOpaque);
            const bool toLDR = common.imageEffectTransformsToLDR != nullptr &&
                               ScriptingMethodHasAttribute(renderImage, common.imageEffectTransformsToLDR);
            effects->AddImageEffect(*camera, &RenderImageCallback, this, opaque, toLDR);
        }
    }
    // The filter is made once and kept while the component is disabled; from then on enabling and
    // disabling just switch its bypass.
    if (m_AudioFilter == nullptr && GetMethod(kScriptAudioFilterRead) != nullptr && IsGameObjectActiveInHierarchy())
    {
        if (IAudio* audio = GetAudioModule())
            m_AudioFilter = audio->CreateAudioCustomFilter(this);
    }
    SwitchAudioFilter(false);
}

void MonoBehaviour::LeaveAllLists()
{
    // Called for nodes that may be in no list, and again from CleanupBeforeDestroy, so Unlink has
    // to accept a node that is not linked.
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_GUINode.Unlink();
    m_RenderObjectNode.Unlink();
}

void MonoBehaviour::UnregisterFromManager()
{
    // The lists are left before OnDisable runs, so the nodes are already unlinked if that method
    // destroys the component.
    LeaveAllLists();
    ManagedObject* instance = GetInstance();
    // This comes before the test of MayCallScript, so the effect is removed from the camera even
    // when the script may not be called.
    if (instance != nullptr && GetMethod(kScriptRenderImageFilter) != nullptr)
    {
        Component* camera = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentByClassId(kCameraClassID) : nullptr;
        if (ICameraImageEffects* effects = GetCameraImageEffects(); effects != nullptr && camera != nullptr)
            effects->RemoveImageEffect(*camera, &RenderImageCallback, this);
    }
    if (instance == nullptr || !MayCallScript())
        return;
    const InstanceID instanceID = GetInstanceID();
    // A component that has not had Awake gets no OnDisable either. When the disable call destroys
    // the component, the members used below are gone, hence the return.
    if (m_DidAwake && !CallDisable(instance))
        return;
    // StartCallback does not ask whether the component is enabled, so a start still waiting has to
    // be cancelled. Otherwise a component enabled and disabled in quick succession would be
    // started while disabled.
    if (HasStartEntry(*this))
    {
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CancelCalls(instanceID, &StartCallback);
    }
    SwitchAudioFilter(true);
}

void MonoBehaviour::SwitchAudioFilter(bool bypass)
{
    if (m_AudioFilter == nullptr)
        return;
    if (IAudio* audio = GetAudioModule())
    {
        if (void* unit = audio->GetOrCreateFilterDSP(m_AudioFilter))
            audio->SetDSPBypass(unit, bypass);
    }
}

void* MonoBehaviour::GetAudioFilterUnit()
{
    IAudio* audio = GetAudioModule();
    if (audio == nullptr || GetMethod(kScriptAudioFilterRead) == nullptr)
        return nullptr;
    // Creates the filter when it is asked for before registration got that far; on an inactive
    // object it stays absent and the result is null. GetExistingAudioFilterUnit is the counterpart
    // that creates no filter.
    if (m_AudioFilter == nullptr && IsGameObjectActiveInHierarchy())
        m_AudioFilter = audio->CreateAudioCustomFilter(this);
    return m_AudioFilter != nullptr ? audio->GetOrCreateFilterDSP(m_AudioFilter) : nullptr;
}

void* MonoBehaviour::GetExistingAudioFilterUnit() const
{
    IAudio* audio = GetAudioModule();
    return audio != nullptr && m_AudioFilter != nullptr ? audio->GetOrCreateFilterDSP(m_AudioFilter) : nullptr;
}

// --- Calls ---

bool MonoBehaviour::CallMethod(MethodRecord* method)
{
    ScriptingInvocation invocation(method, GetInstance());
    invocation.instanceID = GetInstanceID();
    invocation.AdjustArgumentCount();
    invocation.CheckAndInvoke();
    // The answer comes from the local invocation, since the call may have destroyed the component.
    // False means that the method threw.
    return invocation.exception == nullptr;
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    // Searches the class hierarchy on each call, unlike the slot lookups. The result tells that a
    // method was found, not that it ran without an exception.
    MethodRecord* method = FindMethodInClassHierarchy(GetClass(), name, kFindMethodNoParameters);
    if (method == nullptr)
        return false;
    CallMethod(method);
    return true;
}

MethodRecord* MonoBehaviour::FindMethod(const char* name) const
{
    if (GetInstance() == nullptr || m_ScriptCache == nullptr)
        return nullptr;
    return m_ScriptCache->FindNamedMethod(name);
}

ManagedObject* MonoBehaviour::CallMethodWithArgument(MethodRecord* method, ManagedObject* argument,
                                                     ManagedObject** exception)
{
    // Cleared first, so the caller reads null on the paths that make no call. Logging is switched
    // off on the invocation because the exception is handed to the caller.
    if (exception != nullptr)
        *exception = nullptr;
    ManagedObject* instance = GetInstance();
    ScriptingInvocation invocation(method, instance);
    invocation.instanceID = GetInstanceID();
    invocation.logException = false;

    const int32_t parameters = ScriptingMethodGetParameterCount(method);
    // A method without parameters is called and the argument ignored. One parameter with a null
    // argument is refused, as are two or more, so the argument is known to be non-null below. A
    // method with two parameters given one argument logs "with 1 parameter but the function
    // requires 2".
    if (parameters > 0 && (argument == nullptr || parameters > 1))
    {
        const char* methodName = ScriptingMethodGetName(method);
        core::string text = FormatString("Failed to call function %s of class %s\n", methodName,
                                  GetScriptClassDisplayName().c_str());
        if (argument == nullptr)
            text += FormatString("Calling function %s with no parameters but the function requires %d.", methodName, parameters);
        else
            text += FormatString("Calling function %s with 1 parameter but the function requires %d.", methodName, parameters);
        LogWithInstance(text, argument == nullptr ? kLineNoParameters : kLineOneParameter, kLogError, GetInstanceID());
        return nullptr;
    }
    if (parameters == 1)
    {
        RuntimeType* parameterType = ScriptingMethodGetParameterType(method, 0);
        const int32_t code = ScriptingTypeGetType(parameterType);
        RuntimeClass* parameterClass = ScriptingClassFromType(parameterType);
        RuntimeClass* argumentClass = ScriptingObjectGetClass(argument);
        const int32_t argumentCode = TypeCodeOfClass(argumentClass);
        bool passed = false;
        // An argument of exactly the parameter's type is passed as it is. Otherwise conversion
        // covers double, single and 32-bit integer on both sides: an integer 3 reaches a float
        // parameter as 3.0, while for a 64-bit parameter passed stays false.
        if (code >= Mirel::ScriptRuntime::kTypeBoolean && code <= Mirel::ScriptRuntime::kTypeR8)
        {
            ManagedObject* value = argumentCode == code ? argument : nullptr;
            if (value == nullptr && IsConvertibleNumber(code) && IsConvertibleNumber(argumentCode))
                value = ConvertNumber(argument, argumentCode, code);
            if (value != nullptr)
                passed = invocation.arguments.AddStruct(ScriptingObjectUnbox(value));
        }
        else if (code == Mirel::ScriptRuntime::kTypeString)
        {
            if (argumentCode == Mirel::ScriptRuntime::kTypeString)
                passed = invocation.arguments.AddObject(argument);
        }
        else if (code == Mirel::ScriptRuntime::kTypeObject)
            passed = invocation.arguments.AddObject(argument);
        else if (code == Mirel::ScriptRuntime::kTypeValueType)
        {
            // A struct is passed by its unboxed value, so the classes have to be identical; a
            // related class would not do.
            if (argumentClass == parameterClass)
                passed = invocation.arguments.AddStruct(ScriptingObjectUnbox(argument));
        }
        else if (code == Mirel::ScriptRuntime::kTypeClass)
        {
            if (ScriptingClassIsSubclassOf(argumentClass, parameterClass))
                passed = invocation.arguments.AddObject(argument);
        }
        // Arguments that none of the rules above accept go to the managed helper, which gets the
        // instance, the method's name and the argument and makes the call by name.
        if (!passed)
        {
            ScriptingInvocation member(GetCommonScriptingClasses().setupCoroutine_InvokeMember);
            member.instanceID = GetInstanceID();
            member.logException = false;
            member.arguments.AddObject(instance);
            member.arguments.AddString(ScriptingMethodGetName(method));
            member.arguments.AddObject(argument);
            return member.Invoke(exception);
        }
    }
    return invocation.Invoke(exception);
}

Coroutine* MonoBehaviour::CallMethodMaybeCoroutine(MethodRecord* method, ManagedObject* argument)
{
    // Taken before the call because the exception path logs with the id and the path after it asks
    // the instance whether the component still exists.
    ManagedObject* instance = GetInstance();
    const InstanceID instanceID = GetInstanceID();
    ManagedObject* exception = nullptr;
    ManagedObject* result = CallMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, instanceID, "");
        return nullptr;
    }
    // Null covers a method that threw, returned nothing, destroyed the component or is not
    // declared as an enumerator. The component must still exist here because it becomes the
    // coroutine's owner.
    if (result == nullptr || !ScriptingObjectHasNativeObject(instance) || !MethodReturnsEnumerator(method))
        return nullptr;
    return CreateCoroutine(this, result, method);
}

bool MonoBehaviour::CallDisableForUnload()
{
    ManagedObject* instance = GetInstance();
    // True when there is nothing to call; false means that OnDisable destroyed the object and the
    // caller must not use it again.
    if (GetScriptObject() == nullptr || instance == nullptr || !IsSelfManaged())
        return true;
    return CallDisable(instance);
}

bool MonoBehaviour::CallDisable(ManagedObject* instance)
{
    if (MethodRecord* onDisable = GetMethod(kScriptOnDisable))
        CallMethod(onDisable);
    // The first method may have destroyed the component, and GetMethod reads its members, so the
    // test is needed between the two calls as well as after them.
    if (!ScriptingObjectHasNativeObject(instance))
        return false;
    if (MethodRecord* onDisableInternal = GetMethod(kScriptOnDisableInternal))
        CallMethod(onDisableInternal);
    return ScriptingObjectHasNativeObject(instance);
}

void MonoBehaviour::EnsureStarted()
{
    // The flag is set before any script code, so a start method that leads to an update, GUI or
    // render call does not start the script again.
    if (m_DidStart)
        return;
    m_DidStart = true;
    ManagedObject* instance = GetInstance();
    // Main runs before Start when a script has both. Either may be a coroutine;
    // CallMethodMaybeCoroutine finds that out from the declared return type.
    if (MethodRecord* main = GetMethod(kScriptCoroutineMain))
    {
        CallMethodMaybeCoroutine(main, nullptr);
        if (!ScriptingObjectHasNativeObject(instance))
            return;
    }
    if (MethodRecord* start = GetMethod(kScriptCoroutineStart))
        CallMethodMaybeCoroutine(start, nullptr);
}

void MonoBehaviour::CallUpdateSlot(int32_t slot)
{
    ManagedObject* instance = GetInstance();
    if (instance == nullptr || !MayCallScript())
        return;
    const InstanceID instanceID = GetInstanceID();
    // The start methods run inside the first update, and the same call then goes on to the update
    // method unless starting destroyed the component.
    if (!m_DidStart)
    {
        EnsureStarted();
        if (!ScriptingObjectHasNativeObject(instance))
            return;
    }
    MethodRecord* method = GetMethod(slot);
    // A behaviour in the update lists is registered, and registration follows the game object's
    // activity at once, so only a call from elsewhere asks the game object.
    if (method != nullptr && (IsAddedToManager() || IsGameObjectActiveInHierarchy()))
        InvokeChecked(method, instance, instanceID);
}

// Inline in the three per-frame calls, so that a steady frame reaches the script's method without
// a further call of its own; anything else takes the full checks of CallUpdateSlot. The invocation
// is the runtime's road (RuntimeApiInvokeMethodInline) written out here, its exception handled
// apart.
[[gnu::always_inline]] inline bool MonoBehaviour::CallSteadyUpdate(int32_t slot, DirectUpdateListNode& node)
{
    // The result is true once the method has been called, even if it threw, so the caller does not
    // call it twice. False is returned before any script code has run.
    ManagedObject* instance = GetInstance();
    MethodRecord* method = m_DidStart && IsAddedToManager() && m_Methods != nullptr ? m_Methods[slot] : nullptr;
    if (instance == nullptr || method == nullptr)
        return false;
    // A method table belongs to the script cache the component holds, so the cache is there: the
    // script-call rule without its test for a missing cache.
    const MonoScriptCache& cache = *m_ScriptCache;
    if (cache.isStateMachineBehaviour && !cache.sharedBetweenAnimators && IsPersistent())
        return false;
    // Read before the call, which may destroy the component.
    const InstanceID instanceID = GetInstanceID();
    // A method without an invoker goes through the general invocation and leaves no direct call on
    // the node, so the next frame comes this way again.
    if (method->invoker == nullptr) [[unlikely]]
    {
        InvokeChecked(method, instance, instanceID);
        return true;
    }
    // From now on the node makes the call itself, until the component leaves the list or its twin
    // or method table changes. A state-machine behaviour is left out: its rule reads the
    // persistent flag, which the component is not told of.
    if (node.directCall == nullptr && node.IsLinked() && !cache.isStateMachineBehaviour)
        node.SetDirectCall(method->framedMessage != nullptr ? method->framedMessage : &CallDirectUpdate, method,
                           instance, instanceID);
    // Declared outside the try block because the handler needs it to log the exception. Catching
    // here keeps a throwing script from cutting short the walk over the other behaviours.
    Mirel::ScriptRuntime::ManagedFrame frame(method);
    try
    {
        method->invoker(method, instance, nullptr);
    }
    catch (...)
    {
        LogCaughtScriptingException(frame, instanceID);
    }
    return true;
}

// The steady call again, from what the update node holds, for a method without a framed message
// invoker: the checks of CallSteadyUpdate still hold while the node's direct call is set.
void MonoBehaviour::CallDirectUpdate(const void* context, void* target, InstanceID instanceID)
{
    // Works from the method, the managed instance and the id alone and does not touch the
    // component. That is why the node must be cleared before any of these changes.
    const auto* method = static_cast<const MethodRecord*>(context);
    Mirel::ScriptRuntime::ManagedFrame frame(method);
    try
    {
        method->invoker(method, target, nullptr);
    }
    catch (...)
    {
        LogCaughtScriptingException(frame, instanceID);
    }
}

void MonoBehaviour::ForgetDirectCalls()
{
    // The nodes hold raw pointers to the method and the instance. Code that replaces either has to
    // come through here first, as ReleaseScriptCache and SetCachedScriptingObject do.
    m_UpdateNode.ClearDirectCall();
    m_FixedUpdateNode.ClearDirectCall();
    m_LateUpdateNode.ClearDirectCall();
}

void MonoBehaviour::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    ForgetDirectCalls();
    Behaviour::SetCachedScriptingObject(object);
}

void MonoBehaviour::Update()
{
    // The node has to be the one that belongs to the slot: the direct call for this method is
    // stored in it and would otherwise run from another list.
    if (!CallSteadyUpdate(kScriptUpdate, m_UpdateNode))
        CallUpdateSlot(kScriptUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    if (!CallSteadyUpdate(kScriptFixedUpdate, m_FixedUpdateNode))
        CallUpdateSlot(kScriptFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    if (!CallSteadyUpdate(kScriptLateUpdate, m_LateUpdateNode))
        CallUpdateSlot(kScriptLateUpdate);
}

void MonoBehaviour::CallOnGUI(void* eventArguments)
{
    ManagedObject* instance = GetInstance();
    MethodRecord* onGUI = GetMethod(kScriptGUI);
    if (instance == nullptr || onGUI == nullptr)
        return;
    const InstanceID instanceID = GetInstanceID();
    // The start methods go before the first OnGUI. The GUI state is a member, so it is fetched
    // after the test that the component survived them.
    EnsureStarted();
    if (!ScriptingObjectHasNativeObject(instance))
        return;
    if (IIMGUIBehaviourCalls* gui = GetIMGUIBehaviourCalls())
        gui->CallOnGUI(GetObjectGUIState(), eventArguments, onGUI, instance, instanceID);
}

ObjectGUIState& MonoBehaviour::GetObjectGUIState()
{
    // Created at the first GUI call and freed by the destructor, so the returned reference holds
    // for the component's life.
    if (m_GUIState == nullptr)
        m_GUIState = MIREL_NEW(ObjectGUIState, kMemBaseObject);
    return *m_GUIState;
}

void MonoBehaviour::CallRenderObject()
{
    ManagedObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    const InstanceID instanceID = GetInstanceID();
    EnsureStarted();
    if (!ScriptingObjectHasNativeObject(instance))
        return;
    // Looked up after starting, and the game object's activity is asked at that point too, because
    // a start method may have deactivated it.
    MethodRecord* method = GetMethod(kScriptRenderObject);
    if (method != nullptr && IsGameObjectActiveInHierarchy())
        InvokeChecked(method, instance, instanceID);
}

void MonoBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    ManagedObject* instance = GetInstance();
    // On an early return this method has written nothing to the destination.
    if (instance == nullptr || !MayCallScript())
        return;
    const InstanceID instanceID = GetInstanceID();
    EnsureStarted();
    if (!ScriptingObjectHasNativeObject(instance))
        return;
    MethodRecord* method = GetMethod(kScriptRenderImageFilter);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method, instance);
    invocation.instanceID = instanceID;
    invocation.arguments.AddObject(ObjectToScriptingObject(source));
    invocation.arguments.AddObject(ObjectToScriptingObject(destination));
    invocation.Invoke();
}

// --- Messages, destruction ---

uint32_t MonoBehaviour::GetMessageInterestBits() const
{
    // Each bit stands for a group of messages the script can receive. A script with
    // OnCollisionEnter and OnTriggerStay gives 2 | 512 = 514; adding OnCollisionExit changes
    // nothing, since it shares bit 2 with OnCollisionEnter. Without an instance the result is 0.
    if (GetInstance() == nullptr || m_ScriptCache == nullptr)
        return 0;
    auto has = [this](const MessageDescriptor& message) {
        return m_ScriptCache->GetMethod(ScriptMessageSlotOfIdentifier(message)) != nullptr;
    };
    uint32_t bits = 0;
    if (has(kOnCollisionStay))
        bits |= 1;
    if (has(kOnCollisionEnter) || has(kOnCollisionExit))
        bits |= 2;
    if (has(kOnWillRenderObject))
        bits |= 16;
    if (has(kOnAnimatorMove))
        bits |= 64;
    if (has(kOnAnimatorIK))
        bits |= 128;
    if (has(kOnCollisionEnter2D) || has(kOnCollisionExit2D) || has(kOnCollisionStay2D))
        bits |= 256;
    if (has(kOnTriggerStay))
        bits |= 512;
    return bits;
}

void MonoBehaviour::WillDestroyComponent()
{
    // Reached a second time when the script's OnDisable or OnDestroy destroys its own object
    // again; the nested call is reported and dropped, so OnDestroy is not repeated.
    if (m_IsDestroying)
    {
        LogWithInstance("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
                        kLineDestroyImmediate, kLogError, 0);
        return;
    }
    m_IsDestroying = true;
    ManagedObject* instance = GetInstance();
    // OnDestroy pairs with Awake: a component that never had Awake gets neither call below.
    if (instance == nullptr || !m_DidAwake)
        return;
    // Scriptable objects get their OnDisable here, right before OnDestroy; for registered
    // components UnregisterFromManager makes that call. If OnDisable destroys the object,
    // OnDestroy is skipped.
    const int32_t scriptType = GetScriptType();
    if ((scriptType == kScriptTypeScriptableObjectDerived || scriptType == kScriptTypeEditorScriptableObjectDerived) &&
        !CallDisable(instance))
        return;
    if (MethodRecord* onDestroy = GetMethod(kScriptOnDestroy))
        CallMethod(onDestroy);
}

void MonoBehaviour::DeactivateComponent(uint32_t deactivationMode)
{
    // Stopped before the base class deactivates the component, while it is still intact as their
    // owner.
    StopAllCoroutines(*this);
    Behaviour::DeactivateComponent(deactivationMode);
}

void MonoBehaviour::CleanupBeforeDestroy()
{
    // First of all, so that no list can reach the component while its parts are taken away below.
    LeaveAllLists();
    // Coroutines of a component that was never deactivated still name it as their owner.
    if (m_Coroutines != nullptr)
        StopAllCoroutines(*this);
    if (m_AudioFilter != nullptr)
    {
        if (IAudio* audio = GetAudioModule())
            audio->DestroyAudioCustomFilter(m_AudioFilter);
        // Cleared even when the audio module is absent, so no later call can pass on the old
        // filter.
        m_AudioFilter = nullptr;
    }
    ReleaseScriptCache();
    Behaviour::CleanupBeforeDestroy();
}

void MonoBehaviour::Reset()
{
    // The script's Reset runs outside play mode. It has no slot in the method table and is looked
    // up by name.
    if (GetInstance() != nullptr && !IsPlayModeActive())
        CallMethodByName("Reset");
}

const char* MonoBehaviour::GetName() const
{
    // A component shares its game object's name. m_Name serves objects without one, such as
    // scriptable objects, and SetName follows the same split.
    if (const GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name;
}

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Read into a copy: binding compares the stored id with the one held so far.
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // A remap pass deals in references, so the name is left out of it. The alignment after the
        // string must stay in step with stored data, or the fields after it would be read from the
        // wrong position.
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
    }
    // Bound before the script's fields: they are read into the managed instance. The script asset
    // may be stored after this component, or only be named by it: it is read first.
    if constexpr (TransferFunction::IsReading())
    {
        // An unchanged id needs no read of the asset: the script was bound earlier, for instance
        // by BindStoredScriptBeforeRead. SetScript then keeps the present instance.
        if (script.GetInstanceID() != m_Script.GetInstanceID())
            if (IPersistentObjectStore* store = GetPersistentObjectStore())
                store->ReadStoredScriptAsset(script.GetInstanceID());
        SetScript(script.GetInstanceID());
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // When remapped ids are written back, the script reference may have become another one,
        // and the component is then rebuilt for it before its own fields are remapped.
        if (transfer.IsWritingBack())
            SetScript(script.GetInstanceID());
    }
    // The script's fields live in the managed instance, so a component whose script could not be
    // bound transfers none of them.
    if (ManagedObject* instance = GetInstance())
    {
        RuntimeClass* klass = GetClass();
        // Former field names registered under the script class's name apply to its own fields.
        if constexpr (TransferFunction::IsConvertingRead())
            transfer.SetCurrentTypeName(ScriptingClassGetName(klass));
        TransferScriptFields(transfer, instance, klass, m_ScriptCache);
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(MonoBehaviour)

void ResetAndAwakeNewObject(Object& object, bool awake)
{
    // The defaults are set first, so the script's Reset sees them and can replace them. Awake
    // comes last and finds the values Reset left; it may destroy the object, so callers that ask
    // for it should not count on the object afterwards.
    object.ResetToDefaults();
    object.Reset();
    if (awake)
        object.InitializeAfterLoad(4);
}

ScriptingArray* GetRequiredComponentsOfScriptClass(RuntimeClass* klass)
{
    // The managed helper works the list out from the class's type object. Its result is cast
    // without a check, so the helper has to return an array or null.
    ScriptingInvocation invocation(GetCommonScriptingClasses().attributeHelperEngine_GetRequiredComponents);
    invocation.arguments.AddObject(ScriptingClassGetTypeObject(klass));
    return reinterpret_cast<ScriptingArray*>(invocation.Invoke());
}
