/*
 * Gives the event tests their listener targets, a way to build stored listeners, and a script
 * runtime to run them in. Each receiver method appends a short entry to one shared string, so a
 * test invokes an event and then compares TakeCalls with the calls it expects, in order.
 * StartEventTestRuntime registers the classes used here and therefore comes before any of them is
 * created.
 */
#include "Tests/ScriptAPI/EventTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace EventTests
{
namespace
{
// Shared by all receivers and not locked, so listeners are expected to run on one thread at a
// time.
std::string s_Calls;

std::string Text(const Ref<System::String>& value)
{
    return value.IsNull() ? "null" : value->ToUTF8();
}
} // namespace

std::string TakeCalls()
{
    // The swap leaves the shared string empty, so the next take starts from nothing.
    std::string calls;
    calls.swap(s_Calls);
    return calls;
}

void RecordCall(const std::string& call)
{
    // The separator goes only between entries: "plain" followed by "int:5" reads "plain int:5". A
    // string argument that contains a space is not escaped.
    if (!s_Calls.empty())
        s_Calls += " ";
    s_Calls += call;
}

void Receiver::SetAlive(bool alive)
{
    // Ids count down in twos across all receivers: -2, -4, -6. 0 means no id yet, so a receiver
    // keeps its first id when it is set dead and alive again.
    static int32_t s_NextId = -2;
    if (m_InstanceID == 0)
    {
        m_InstanceID = s_NextId;
        s_NextId -= 2;
    }
    // Never dereferenced: the comparisons read only whether it is set.
    m_CachedPtr.value = alive ? this : nullptr;
}

void Receiver::OnPlain()
{
    RecordCall("plain");
}
void Receiver::OnInt(int32_t value)
{
    RecordCall("int:" + std::to_string(value));
}
void Receiver::OnFloat(float value)
{
    // to_string writes six decimals, so 1.5 is recorded as "float:1.500000".
    RecordCall("float:" + std::to_string(value));
}
void Receiver::OnString(Ref<System::String> value)
{
    RecordCall("string:" + Text(value));
}
void Receiver::OnBool(bool value)
{
    RecordCall(value ? "bool:true" : "bool:false");
}
void Receiver::OnObject(Ref<MirelEngine::Object> value)
{
    RecordCall(value.IsNull() ? "object:null" : "object:" + std::to_string(value->EngineObjectGetInstanceID()));
}
void Receiver::OnBar(Ref<Foo::Bar> value)
{
    // The prefix differs from OnObject's, so the record shows which of the two methods was bound.
    RecordCall(value.IsNull() ? "bar:null" : "bar:" + std::to_string(value->EngineObjectGetInstanceID()));
}
void Receiver::OnPair(Ref<System::String> first, Ref<System::String> second)
{
    RecordCall("pair:" + Text(first) + "," + Text(second));
}
void Receiver::OnIntRef(int32_t& value)
{
    RecordCall("intref:" + std::to_string(value));
}
void Receiver::OnStatic(int32_t value)
{
    RecordCall("static:" + std::to_string(value));
}
void OtherReceiver::OnPlain()
{
    // Not "plain", so that a call reaching the wrong class's OnPlain shows up.
    RecordCall("other");
}

EventHolder::EventHolder()
    : m_OnClick(Mirel::ScriptRuntime::New<MirelEngine::SerializedEvent>())
    , m_OnScore(Mirel::ScriptRuntime::New<IntEvent>())
{
}

Ref<MirelEngine::PersistentListener> MakeListener(Ref<MirelEngine::Object> target, const char* method, int32_t mode,
                                                  int32_t state)
{
    Ref<MirelEngine::PersistentListener> listener = Mirel::ScriptRuntime::New<MirelEngine::PersistentListener>();
    listener->m_TargetObject = target;
    // A null method stays a null name, distinct from an empty one. The mode and state below are
    // cast without a range check, so a caller can also store numbers that the enums do not name.
    listener->m_Method = method != nullptr ? System::String::New(method) : nullptr;
    listener->m_ArgumentMode = static_cast<MirelEngine::ListenerArgumentMode>(mode);
    listener->m_ListenerState = static_cast<MirelEngine::ListenerCallState>(state);
    return listener;
}

namespace
{
void RegisterEventTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    RegisterClass<Receiver>(image);
    RegisterClass<OtherReceiver>(image);
    RegisterClass<DerivedReceiver>(image);
    RegisterClass<IntEvent>(image);
    RegisterClass<PairEvent>(image);
    RegisterClass<EventHolder>(image);
}

void RegisterGameClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<Foo::Bar>(image);
}
} // namespace
} // namespace EventTests

void StartEventTestRuntime()
{
    // The static's initialiser runs once; later calls skip it and concurrent ones wait for it.
    static const bool started = [] {
        // Quiet: the script manager reports what it looks for and the test assemblies lack.
        LogCapture quiet;
        // The native classes have to be registered before ProduceObject can make the script
        // manager from its class id.
        RegisterAllClasses();
        InitializeClassRegistry();
        RunClassInitCallbacks();
        FillManagerClassIds();

        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/mirel-events-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        const std::string folder = made;
        // The files hold only marker text; the classes come from the registrations below. Each
        // temporary stream closes at the end of its statement, so the files are complete before
        // the runtime starts.
        for (const char* name : {"mscorlib.dll", "MirelEngine.dll", "EventTests.dll", "Assembly-CSharp.dll"})
            std::ofstream(folder + "/" + name, std::ios::binary) << MakeAssemblyMarkerText(name);
        MirelEngine::RegisterScriptAPIAssembly();
        Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("EventTests.dll", &EventTests::RegisterEventTestClasses);
        Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("Assembly-CSharp.dll", &EventTests::RegisterGameClasses);
        const char* argv[] = {""};
        if (!InitializeScriptingRuntime(folder.c_str(), folder.c_str(), 1, argv))
            std::abort();
        auto* manager =
            static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The names are set before InitializeAfterLoad, which works on the manager as it stands
        // then.
        manager->SetAssemblyNames(
            {core::string("MirelEngine.dll"), core::string("EventTests.dll"), core::string("Assembly-CSharp.dll")});
        manager->InitializeAfterLoad(0);
        SetGlobalManager(kManagerMonoManager, manager);
        // Removed last, once the runtime and the manager have started over it.
        std::filesystem::remove_all(folder);
        return true;
    }();
    (void)started;
}
