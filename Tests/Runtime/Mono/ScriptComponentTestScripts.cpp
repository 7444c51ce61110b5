/*
 * Supplies the scripts that the tests watch and the runtime that runs them. Script methods append
 * a line to one process-wide list through RecordCall, and tests compare what TakeCalls returns.
 * Static switches on the script classes make a method throw or destroy another object in the
 * middle of a call, so a test sets them before it runs a frame or sends a message. Start-up brings
 * up the native engine first, then opens the test assembly and connects native class ids with its
 * managed classes.
 */
#include "Tests/Runtime/Mono/ScriptComponentTestScripts.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/TestSupport/LogCapture.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdio>

namespace ScriptComponentTests
{
using namespace Mirel::ScriptRuntime;

// A function-local static is built on first use, so a call recorded during static initialisation
// would still find a list.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<std::string> TakeCalls()
{
    std::vector<std::string> calls;
    // The swap hands over the recorded lines without copying them and leaves the shared list
    // empty.
    calls.swap(Calls());
    return calls;
}

void RecordCall(const std::string& call)
{
    Calls().push_back(call);
}

ScriptableObject::ScriptableObject()
{
    CreateScriptableObjectForManagedObject(this);
}

namespace
{
// Gives for instance "A.Hit 3 1.50 1 hi" for 3, 1.5, true and "hi"; a null label prints as "null".
// snprintf cuts anything beyond 159 characters.
std::string DescribeHit(const char* who, int32_t amount, float scale, bool flag, const Ref<System::String>& label)
{
    char text[160];
    std::snprintf(text, sizeof(text), "%s.Hit %d %.2f %d %s", who, amount, static_cast<double>(scale), flag ? 1 : 0,
                  label != nullptr ? label->ToUTF8().c_str() : "null");
    return text;
}
} // namespace

void CallTakerA::Hit(int32_t amount, float scale, bool flag, Ref<System::String> label)
{
    // Recorded before the throw, so a failing call still shows in the list.
    RecordCall(DescribeHit("A", amount, scale, flag, label));
    if (s_Throw)
        Raise<System::InvalidOperationException>("hit failed");
}

void CallTakerArrays::Ints(Ref<Mirel::ScriptRuntime::ManagedArray<int32_t>> values)
{
    std::string call = "Ints";
    for (int32_t value : *values)
        call += " " + std::to_string(value);
    RecordCall(call);
}

void CallTakerArrays::Bytes(Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> values)
{
    std::string call = "Bytes";
    for (uint8_t value : *values)
        call += " " + std::to_string(value);
    RecordCall(call);
}

void CallTakerB::Hit(int32_t amount, float scale, bool flag, Ref<System::String> label)
{
    RecordCall(DescribeHit("B", amount, scale, flag, label));
}

void LifeCycle::Awake()
{
    RecordCall("Awake");
    // This switch is not reset here: each Awake throws until the test clears it.
    if (s_ThrowInAwake)
        Raise<System::InvalidOperationException>("awake failed");
}

void LifeCycle::Update()
{
    RecordCall("Update");
    // A component skips its own id. With the id of B set, B's Update leaves the switch alone and
    // the next Update of another component destroys B.
    if (s_DestroyInUpdate != 0 && s_DestroyInUpdate != m_InstanceID)
    {
        const int32_t target = s_DestroyInUpdate;
        // Cleared before the destruction, so later Updates do not look up an id that no longer
        // exists.
        s_DestroyInUpdate = 0;
        DestroyObjectHighLevel(FindObjectInInstanceIDMap(target));
    }
    if (s_ThrowInUpdate)
        Raise<System::InvalidOperationException>("update failed");
}

void Receiver::Ping()
{
    RecordCall("Ping " + std::to_string(m_InstanceID));
    // Unlike Update, there is no test against the component's own id.
    if (s_DestroyOnPing != 0)
    {
        const int32_t target = s_DestroyOnPing;
        s_DestroyOnPing = 0;
        DestroyObjectHighLevel(FindObjectInInstanceIDMap(target));
    }
    if (s_EchoOnPingAt != 0 && s_EchoOnPingAt == m_InstanceID)
    {
        s_EchoOnPingAt = 0;
        // The leading :: picks the native GameObject; the bare name is the managed wrapper in this
        // namespace. The cast is unchecked, so s_EchoFrom must be the id of a live game object.
        BroadcastScriptMessage(*static_cast<::GameObject*>(FindObjectInInstanceIDMap(s_EchoFrom)), "Echo", nullptr);
    }
}

Ref<Enumerator> Waiter::YieldNull()
{
    RecordCall("YieldNull 1");
    co_yield nullptr;
    RecordCall("YieldNull 2");
}

Ref<Enumerator> Waiter::WaitHalfSecond()
{
    // At 0.1 s a frame the wait spans about five frames.
    co_yield New<WaitForSeconds>(0.5f);
    RecordCall("WaitHalfSecond done");
}

Ref<Enumerator> Waiter::WaitLong()
{
    // About a thousand frames at 0.1 s each, so a test of a few frames never reaches the line
    // after it.
    co_yield New<WaitForSeconds>(100.0f);
    RecordCall("WaitLong done");
}

Ref<Enumerator> Waiter::WaitFor(Ref<Coroutine> other)
{
    co_yield other;
    RecordCall("WaitFor done");
}

Ref<Enumerator> Waiter::Nothing()
{
    RecordCall("Nothing");
    // This keyword makes the function a coroutine, which ends on its first step without yielding.
    co_return;
}

Ref<Enumerator> Waiter::FailAfterOneFrame()
{
    RecordCall("FailAfterOneFrame 1");
    // Puts the throw into the second step, so the failure arises on resuming and not while the
    // coroutine is being started.
    co_yield nullptr;
    Raise<System::InvalidOperationException>("step failed");
}

Ref<Enumerator> Waiter::WaitOperation(Ref<AsyncOperation> operation)
{
    co_yield operation;
    RecordCall("WaitOperation done");
}

std::string InnermostManagedMethod()
{
    const Mirel::ScriptRuntime::ManagedStack& stack = Mirel::ScriptRuntime::t_ManagedStack;
    // Frames are stacked upwards, so the innermost is at depth - 1; a depth of 0 has no frame to
    // read.
    return stack.depth > 0 ? stack.frames[stack.depth - 1]->name : "";
}

Ref<Enumerator> Waiter::RecordFrames()
{
    RecordCall("RecordFrames in " + InnermostManagedMethod());
    co_yield nullptr;
    RecordCall("RecordFrames in " + InnermostManagedMethod());
}

bool Countdown::MoveNext()
{
    RecordCall("Countdown in " + InnermostManagedMethod());
    // Counts before comparing: the steps return true, true, false, so a full run records three
    // lines for two yields.
    return ++m_Steps <= 2;
}

// Bases come before the classes derived from them. A script class added to the header needs its
// line here too.
void RegisterScriptComponentTestAssembly(AssemblyImage* image)
{
    RegisterClass<EngineObject>(image);
    RegisterClass<Component>(image);
    RegisterClass<Transform>(image);
    RegisterClass<GameObject>(image);
    RegisterClass<TextAsset>(image);
    RegisterClass<Sprite>(image);
    RegisterClass<Behaviour>(image);
    RegisterClass<MonoBehaviour>(image);
    RegisterClass<ScriptableObject>(image);
    RegisterClass<MirelEngine::MirelException>(image);
    RegisterClass<MirelEngine::WaitInstruction>(image);
    RegisterClass<WaitForSeconds>(image);
    RegisterClass<WaitForFixedUpdate>(image);
    RegisterClass<WaitForEndOfFrame>(image);
    RegisterClass<Coroutine>(image);
    RegisterClass<SetupCoroutine>(image);
    RegisterClass<MirelEngine::RequiredComponentsAttribute>(image);
    RegisterClass<MirelEngine::SingleComponentAttribute>(image);
    RegisterClass<MirelEngine::EditModeScriptAttribute>(image);
    RegisterClass<AttributeHelperEngine>(image);
    RegisterClass<AsyncOperation>(image);
    RegisterClass<LifeCycle>(image);
    RegisterClass<Receiver>(image);
    RegisterClass<UsesGUI>(image);
    RegisterClass<RenderTexture>(image);
    RegisterClass<ImageEffect>(image);
    RegisterClass<Resized>(image);
    RegisterClass<Waiter>(image);
    RegisterClass<Countdown>(image);
    RegisterClass<Spinner>(image);
    RegisterClass<Animated>(image);
    RegisterClass<Settings>(image);
    RegisterClass<PlainSettings>(image);
    RegisterClass<AssetKeeper>(image);
    RegisterClass<MirelEngine::RPC>(image);
    RegisterClass<CallTakerA>(image);
    RegisterClass<CallTakerB>(image);
    RegisterClass<CallTakerArrays>(image);
    RegisterClass<CallTakerPlain>(image);
}

namespace
{
// Ids without a managed class here give null.
RuntimeClass* ClassForId(ClassID classID)
{
    switch (classID)
    {
        case 0: return EngineObject::StaticClass();
        case 1: return GameObject::StaticClass();
        case 2: return Component::StaticClass();
        case 4: return Transform::StaticClass();
        case 8: return Behaviour::StaticClass();
        case 49: return TextAsset::StaticClass();
        case 114: return MonoBehaviour::StaticClass();
        case 213: return Sprite::StaticClass();
        default: return nullptr;
    }
}

// Searches through ClassForId, so the pairs are written down only once, but a new id must also
// join this list. The match is exact: LifeCycle gives -1 although it derives from MonoBehaviour,
// and so does EngineObject, as id 0 is not listed.
int32_t IdForClass(const RuntimeClass* klass)
{
    for (ClassID id : {1, 2, 4, 8, 49, 114, 213})
    {
        if (ClassForId(id) == klass)
            return id;
    }
    return -1;
}

const ScriptingManagerLookups kLookups = {nullptr, nullptr, &ClassForId, &IdForClass};
} // namespace

void EnsureScriptComponentTestRuntime()
{
    // The static's initialiser runs once per process, so a repeated call does not start the
    // runtime again. The assembly is registered before it is opened by the same name.
    static const bool started = [] {
        RuntimeApiInitialize("Script Component Tests");
        RuntimeApiRegisterAssembly("MirelEngine.dll", &RegisterScriptComponentTestAssembly);
        RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "MirelEngine.dll");
        return true;
    }();
    (void)started;
    // Outside the once-only block, so each call puts this table back in place.
    SetScriptingManagerLookups(&kLookups);
    // The coroutine handle's finaliser hands its record back through its internal call.
    RegisterAllInternalCalls();
    // Built here, quietly: the assembly lacks most of the engine's classes.
    if (GetCommonScriptingClassesIfBuilt() == nullptr)
    {
        // Captures messages until the end of this block, which covers the whole build.
        LogCapture quiet;
        GetCommonScriptingClasses();
    }
}

void StartScriptComponentTestEngine()
{
    RegisterAllClasses();
    InitializeClassRegistry();
    FillManagerClassIds();
    MessageRegistry::Initialize();
    RunClassInitCallbacks();
    // The handler is used only after the class registry, the messages and the class callbacks have
    // been set up.
    GetMessageHandler()->BuildTables();
    EnsureScriptComponentTestRuntime();
}

} // namespace ScriptComponentTests
