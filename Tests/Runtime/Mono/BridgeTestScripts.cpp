/*
 * Supplies the method bodies, class registration and class id lookups of a small managed engine
 * assembly, and starts the script runtime over it. The stack-trace helpers take their behaviour
 * from one shared StackTraceBehaviour, which tests set before they provoke an exception.
 * EnsureBridgeTestRuntime opens the assembly once per process but installs the lookups at every
 * call. Apart from that, a global gtest environment sets up the native class registry and the
 * batch delete thread around the whole run.
 */
#include "Tests/Runtime/Mono/BridgeTestScripts.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace BridgeTests
{

StackTraceBehaviour& GetStackTraceBehaviour()
{
    // One instance for the whole process: a flag that a test sets stays set for later tests until
    // someone resets it.
    static StackTraceBehaviour behaviour;
    return behaviour;
}

Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    return System::String::New(GetStackTraceBehaviour().stackTrace.c_str());
}

Ref<System::String> StackTraceUtility::PostprocessStacktrace(Ref<System::String> trace, bool)
{
    if (GetStackTraceBehaviour().postprocessThrows)
        Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("postprocess failed");
    // The prefix marks a trace that went through this method, so a test can tell it from a raw
    // one.
    return System::String::New(("stripped: " + Mirel::ScriptRuntime::ToUTF8(trace.Get())).c_str());
}

void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object> exception, Ref<System::String>& message,
                                                           Ref<System::String>& stackTrace)
{
    // Raised before either output is written, so the caller's message and stackTrace keep what
    // they held.
    if (GetStackTraceBehaviour().extractThrows)
        Mirel::ScriptRuntime::Raise<System::ArgumentException>("cannot read it");
    // The cast is unchecked: exception has to be a System::Exception or derived from it.
    auto* managed = static_cast<System::Exception*>(exception.GetObject());
    const std::string className = managed->GetRuntimeClass()->name;
    // For the exception of Explode(3) this gives its class name, a colon and a space, then
    // "exploded with 3".
    message = System::String::New((className + ": " + Mirel::ScriptRuntime::ToUTF8(managed->_message.Get())).c_str());
    stackTrace = managed->_stackTraceString;
}

void StackTraceUtility::SetProjectFolder(Ref<System::String>)
{
    ++GetStackTraceBehaviour().setProjectFolderCalls;
}

void Mover::Explode(int32_t code)
{
    Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("exploded with %d", code);
}

int32_t Mover::Eleven(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    // The arguments are ignored. The counter moves only when the body runs, which tells a refused
    // invocation from one that was made.
    return ++s_ElevenCalls;
}

namespace
{
// The callback through which the runtime fills the assembly image. Bases and interfaces come
// before the classes that use them, such as IScore before Mover.
void RegisterTestEngine(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    RegisterClass<EngineObject>(image);
    RegisterClass<Component>(image);
    RegisterClass<Transform>(image);
    RegisterClass<GameObject>(image);
    RegisterClass<Behaviour>(image);
    RegisterClass<Camera>(image);
    RegisterClass<MonoBehaviour>(image);
    RegisterClass<ScriptableObject>(image);
    RegisterClass<StackTraceUtility>(image);
    RegisterClass<IScore>(image);
    RegisterClass<Mover>(image);
    RegisterClass<FastMover>(image);
    RegisterClass<ScriptCamera>(image);
    RegisterClass<OverlongByteList>(image);
}

RuntimeClass* ClassForId(ClassID classID)
{
    switch (classID)
    {
        case 1: return GameObject::StaticClass();
        case 2: return Component::StaticClass();
        case 4: return Transform::StaticClass();
        case 8: return Behaviour::StaticClass();
        case 20: return Camera::StaticClass();
        case 114: return MonoBehaviour::StaticClass();
        default: return nullptr;
    }
}

int32_t IdForClass(const RuntimeClass* klass)
{
    // The reverse of ClassForId, found by trying each id, so this list has to name the same ids as
    // the switch there. The match is exact: FastMover derives from MonoBehaviour but gives -1, not
    // 114.
    for (ClassID id : {1, 2, 4, 8, 20, 114})
    {
        if (ClassForId(id) == klass)
            return id;
    }
    // A message parameter kind: stands for no component class.
    if (klass == Mirel::ScriptRuntime::GetCoreClasses().int32)
        return 100000;
    return -1;
}

const ScriptingManagerLookups kLookups = {nullptr, nullptr, &ClassForId, &IdForClass};
} // namespace

OverlongByteList* OverlongByteList::Make(int32_t count, int32_t extra)
{
    OverlongByteList* list = Mirel::ScriptRuntime::New<OverlongByteList>();
    list->m_Items = System::Collections::ArrayList::New();
    // With count 2 and extra 1 the items are 1, 2 and 3 while m_Count says 2. Values wrap as
    // bytes, so the 256th item is 0.
    for (int32_t i = 0; i < count + extra; ++i)
        list->m_Items->Add(Mirel::ScriptRuntime::Box(static_cast<uint8_t>(i + 1)));
    list->m_Count = count;
    return list;
}

void EnsureBridgeTestRuntime()
{
    // A local static runs its initialiser once, however many tests call this. The assembly is
    // registered before it is opened, since opening finds it by name.
    static const bool started = [] {
        Mirel::ScriptRuntime::RuntimeApiInitialize("Bridge Tests");
        Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("MirelEngine.dll", &RegisterTestEngine);
        Mirel::ScriptRuntime::RuntimeApiOpenAssembly(Mirel::ScriptRuntime::RuntimeApiGetDomain(), "MirelEngine.dll");
        return true;
    }();
    (void)started;
    // Outside the once-only part, so each call puts these lookups back if a test installed others.
    // Only a pointer is passed; kLookups has static storage.
    SetScriptingManagerLookups(&kLookups);
    // Built here, quietly, so that no test's log holds the report of what the assembly lacks.
    if (GetCommonScriptingClassesIfBuilt() == nullptr)
    {
        LogCapture quiet;
        GetCommonScriptingClasses();
    }
}

} // namespace BridgeTests

namespace
{
// The engine's classes, as start-up registers them, for the game objects and components of the
// tests.
class BridgeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The classes are registered before the registry is initialised over them, and the delete
        // thread starts last.
        RegisterAllClasses();
        InitializeClassRegistry();
        StartBatchDeleteThread();
    }
    void TearDown() override
    {
        // The thread is stopped before the class cleanup callbacks run, the reverse of the set-up.
        StopBatchDeleteThread();
        RunClassCleanupCallbacks();
    }
};

// Runs during static initialisation, before the tests start. gtest takes ownership of the
// environment and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new BridgeEnvironment);
} // namespace
