/*
 * Checks serialized events from listener storage through to the call. Handlers append words to one
 * shared call log, and TakeCalls returns that log and empties it, so each check sees just what ran
 * since the previous one. Stored listeners name their method and argument mode as data and become
 * calls on the next Invoke, while runtime listeners are delegates or call objects added directly.
 * The later tests write, read and convert stored listeners through byte buffers and type trees,
 * then invoke or inspect the result. The helpers at the top build receivers, edit stored lists and
 * lay out bytes by hand.
 */
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "ScriptAPI/Events/SerializedEvent.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/Runtime/Mono/ScriptFieldTestWrite.h"
#include "Tests/ScriptAPI/EventTestScripts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace EventTests;
using MirelEngine::ListenerCallT;
using MirelEngine::ObjectArray;
using MirelEngine::PersistentListener;
using MirelEngine::SerializedEvent;
using Mirel::ScriptRuntime::New;
using internal_call_testing::Raised;
namespace SR = Mirel::ScriptRuntime;

namespace
{
class EventTest : public testing::Test
{
protected:
    // Runs once for the whole suite, so runtime state carries over from one test to the next.
    static void SetUpTestSuite() { StartEventTestRuntime(); }
    // Discards calls left in the shared log, for example by a test that stopped early at an
    // ASSERT.
    void SetUp() override { TakeCalls(); }

    // With alive set to false the receiver exists as a script object but counts as a destroyed
    // target, which is how the tests reach the skipping paths.
    Ref<Receiver> MakeReceiver(bool alive = true)
    {
        Ref<Receiver> receiver = New<Receiver>();
        receiver->SetAlive(alive);
        return receiver;
    }
    // Puts the listener straight into the stored list, past any method of the event that would
    // notice the change. The dirty mark has to follow: without it, an event that has already been
    // invoked would go on using the calls it built earlier.
    template <class Event>
    static void AddStored(Event& event, Ref<PersistentListener> listener)
    {
        event.m_PersistentGroup->m_ListenerRecords->Add(listener);
        event.MarkPersistentDirty();
    }
};

// RecordA and RecordB are free functions, so delegates bound to them have no target that could be
// destroyed. There are two so that order and removal show up in the log.
void RecordA()
{
    RecordCall("A");
}
void RecordB()
{
    RecordCall("B");
}

const SR::MethodRecord* MethodOf(SR::RuntimeClass* klass, const char* name)
{
    // The last argument is a parameter count. The same -1 finds OnPlain, which takes nothing, and
    // OnInt, which takes one value, so the count does not restrict the search.
    return SR::RuntimeApiClassGetMethodFromName(klass, name, -1);
}

// Reads the bytes into the object's fields; true when all were consumed without fault.
bool ReadFields(System::Object* object, const std::vector<uint8_t>& bytes)
{
    // Declared before the reader and the transfer, so it is destroyed after them and the bytes
    // stay valid for the whole read.
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, data.size());
    TransferScriptFields(transfer, object, ScriptingObjectGetClass(object), nullptr);
    // Both halves are needed. The position test catches a reader that stops early and leaves bytes
    // over, and the corruption flag catches a read that went wrong yet ended at the right place.
    return transfer.GetCachedReader().GetPosition() == data.size() && !transfer.IsCorrupted();
}

// One stored node of a tree in pre-order, with its depth below the root.
struct Node
{
    // Children of the root have depth 1. A node may be at most one deeper than the node before it,
    // because its parent is taken from the path built so far.
    int depth;
    const char* type;
    const char* name;
    // Size in bytes for a fixed-size value such as int, or -1 where the size depends on the
    // content, as for strings, arrays and the structures here that hold them.
    int32_t byteSize;
    bool isArray = false;
};

// Reads the stored values laid out by the tree into the object's fields by the converting read,
// as the persistent manager reads a layout that differs from the class's.
void ConvertFields(System::Object* object, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, data.size(), tree.Root());
    RuntimeClass* klass = ScriptingObjectGetClass(object);
    ConversionFunction conversion;
    // The stored root carries the type name MonoBehaviour, while the class asks under its own
    // name. The flag lets the two differ; the name Base still has to be the one the tree's root
    // was given.
    read.BeginTransfer("Base", ScriptingClassGetName(klass), &conversion, kAcceptAnyTypeNameMetaFlag);
    TransferScriptFields(read, object, klass, nullptr);
    read.EndTransfer();
}

void ConvertFields(System::Object* object, const std::vector<Node>& nodes, const std::vector<uint8_t>& bytes)
{
    TypeTree tree;
    tree.SetType(tree.Root(), "MonoBehaviour");
    tree.SetName(tree.Root(), "Base");
    tree.EditNode(tree.Root()).m_ByteSize = -1;
    // Holds the chain from the root to the latest node, so path[d] is the latest node at depth d.
    // Cutting it to node.depth entries leaves the parent last. For a string at depth 1, "size" at
    // depth 3 makes the path four long; "data", also at depth 3, cuts it back to three, which ends
    // at "Array", so both become its children. A depth of 0 would empty the path and leave no
    // parent to take.
    std::vector<TypeTreeIterator> path{tree.Root()};
    for (const Node& node : nodes)
    {
        path.resize(size_t(node.depth));
        TypeTreeIterator it = tree.AddChild(path.back());
        tree.SetType(it, node.type);
        tree.SetName(it, node.name);
        tree.EditNode(it).m_ByteSize = node.byteSize;
        tree.EditNode(it).m_IsArray = node.isArray ? 1 : 0;
        path.push_back(it);
    }
    ConvertFields(object, tree, bytes);
}

// Appends the value's bytes in the machine's own order with no padding in front. The type written
// is the deduced one, which is why callers spell out int32_t for values that must take four bytes.
template <class T>
void Put(std::vector<uint8_t>& bytes, T value)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// Writes a four-byte length and then the characters, without a terminator or padding. "OnInt"
// takes 4 + 5 = 9 bytes, matching the size and data nodes that StringNodes describes.
void PutText(std::vector<uint8_t>& bytes, const char* text)
{
    Put(bytes, int32_t(std::strlen(text)));
    bytes.insert(bytes.end(), text, text + std::strlen(text));
}

// Gives the four nodes of one string: the string itself, its array, the length and the character
// element. They must stay in this pre-order, since ConvertFields works out each parent from the
// order and the depth.
std::vector<Node> StringNodes(int depth, const char* name)
{
    return {{depth, "string", name, -1}, {depth + 1, "Array", "Array", -1, true}, {depth + 2, "int", "size", 4},
            {depth + 2, "char", "data", 1}};
}
} // namespace

TEST_F(EventTest, PersistentListenersRunBeforeRuntimeListenersInTheOrderAdded)
{
    Ref<SerializedEvent> event = New<SerializedEvent>();
    // Mode 1 calls a method without parameters.
    AddStored(*event, MakeListener(MakeReceiver(), "OnPlain", 1));
    event->AddRuntimeListener(MirelEngine::EventAction::Bind<&RecordA>());
    event->AddRuntimeListener(MirelEngine::EventAction::Bind<&RecordB>());
    event->Invoke();
    EXPECT_EQ(TakeCalls(), "plain A B");
    // The persistent calls are built once and reused.
    event->Invoke();
    EXPECT_EQ(TakeCalls(), "plain A B");
    // Still 1 after two invocations, so the second did not append another copy of the stored call.
    EXPECT_EQ(event->GetCallList().GetPersistentCallCount(), 1);
}

// The mode picks both the parameter type used to look up the method and the source of the
// argument. Mode 0 passes the event's own arguments, 1 passes none, and 3, 4, 5 and 6 pass the
// stored int, float, string and bool. So "OnInt" with mode 0 logs int:7 and with mode 3 logs
// int:5, while with mode 4 the search is for an OnInt taking a float, which does not exist, and
// nothing is called.
TEST_F(EventTest, StoredListenersCallTheSignatureTheirModeNames)
{
    struct Case
    {
        const char* method;
        int32_t mode;
        // State 0 is off. States 1 and 2 both let the call through here.
        int32_t state;
        bool alive;
        const char* expected;
    };
    // The int event is invoked with 7; the stored values are 5, 2.5, "five" and true.
    const Case cases[] = {
        {"OnInt", 0, 2, true, "int:7"},
        {"OnPlain", 1, 2, true, "plain"},
        {"OnInt", 3, 2, true, "int:5"},
        {"OnFloat", 4, 2, true, "float:2.500000"},
        {"OnString", 5, 2, true, "string:five"},
        {"OnBool", 6, 2, true, "bool:true"},
        {"OnInt", 3, 1, true, "int:5"},
        // Skipped without a message: a mode past the table or below it, the listener switched
        // off, a destroyed target, no method of that name, a name whose method takes other
        // parameters, an empty or null name, a by-reference or static method.
        {"OnInt", 9, 2, true, ""},
        {"OnInt", -1, 2, true, ""},
        {"OnInt", 3, 0, true, ""},
        {"OnInt", 3, 2, false, ""},
        {"OnMissing", 1, 2, true, ""},
        {"OnInt", 4, 2, true, ""},
        {"OnPlain", 0, 2, true, ""},
        {"", 1, 2, true, ""},
        {nullptr, 1, 2, true, ""},
        {"OnIntRef", 3, 2, true, ""},
        {"OnStatic", 3, 2, true, ""},
    };
    for (const Case& c : cases)
    {
        // The null name needs its own text, since building a std::string from a null pointer is
        // undefined.
        SCOPED_TRACE(std::string(c.method ? c.method : "null") + " mode " + std::to_string(c.mode));
        // A new event for each case keeps the listeners of earlier cases from adding to the log.
        Ref<IntEvent> event = New<IntEvent>();
        Ref<PersistentListener> listener = MakeListener(MakeReceiver(c.alive), c.method, c.mode, c.state);
        // Every slot is filled whatever the mode, and none holds the 7 passed to Invoke, so
        // reading the wrong slot or the event's argument changes the logged text.
        listener->m_ArgumentValues->m_IntValue = 5;
        listener->m_ArgumentValues->m_FloatValue = 2.5f;
        listener->m_ArgumentValues->m_StringValue = System::String::New("five");
        listener->m_ArgumentValues->m_BoolValue = true;
        AddStored(*event, listener);
        event->Invoke(7);
        EXPECT_EQ(TakeCalls(), c.expected);
    }
}

TEST_F(EventTest, InheritedMethodsAreFoundOnDerivedTargets)
{
    Ref<IntEvent> event = New<IntEvent>();
    Ref<DerivedReceiver> target = New<DerivedReceiver>();
    target->SetAlive(true);
    // Mode 0 with an int event: the lookup starts at DerivedReceiver and the event's 3 is passed
    // on.
    AddStored(*event, MakeListener(target, "OnInt", 0));
    event->Invoke(3);
    EXPECT_EQ(TakeCalls(), "int:3");
}

TEST_F(EventTest, ListenersOfDestroyedTargetsAreSkippedSilently)
{
    Ref<SerializedEvent> event = New<SerializedEvent>();
    Ref<Receiver> stored = MakeReceiver();
    Ref<Receiver> runtime = MakeReceiver();
    AddStored(*event, MakeListener(stored, "OnPlain", 1));
    // A delegate bound to an instance, so that the runtime path has a target which can be
    // destroyed, just as the stored path has.
    event->AddRuntimeListener(MirelEngine::EventAction::Bind<&Receiver::OnPlain>(runtime));
    event->Invoke();
    EXPECT_EQ(TakeCalls(), "plain plain");
    // Destroyed after the calls were built: both stay in the list and neither is called.
    stored->SetAlive(false);
    runtime->SetAlive(false);
    // Raised gives the class name of the exception as its first value, or this fixed text if there
    // was none. The log alone would not tell a silent skip from an exception thrown before the
    // first handler ran.
    EXPECT_EQ(Raised([&] { event->Invoke(); }).first, "<nothing raised>");
    EXPECT_EQ(TakeCalls(), "");
}

TEST_F(EventTest, RemovingRuntimeListeners)
{
    Ref<SerializedEvent> event = New<SerializedEvent>();
    Ref<Receiver> receiver = MakeReceiver();
    event->AddRuntimeListener(MirelEngine::EventAction::Bind<&RecordA>());
    event->AddRuntimeListener(MirelEngine::EventAction::Bind<&Receiver::OnPlain>(receiver));
    event->Invoke();
    EXPECT_EQ(TakeCalls(), "A plain");

    // An action that was never added removes nothing, but the list is rebuilt all the same.
    event->RemoveRuntimeListener(MirelEngine::EventAction::Bind<&RecordB>());
    // Removal marks the list for an update even without a match, so this flag must not be read as
    // proof that something was removed.
    EXPECT_TRUE(event->GetCallList().NeedsUpdate());
    EXPECT_EQ(event->GetCallList().GetRuntimeCallCount(), 2);
    // A delegate made again for the same target and method is the same listener.
    event->RemoveRuntimeListener(MirelEngine::EventAction::Bind<&Receiver::OnPlain>(receiver));
    event->Invoke();
    EXPECT_EQ(TakeCalls(), "A");

    // By target and method record: only calls bound to that very target.
    Ref<Receiver> other = MakeReceiver();
    const SR::MethodRecord* plain = MethodOf(Receiver::StaticClass(), "OnPlain");
    // Calls built from a target and a method record count as runtime calls, like those made from
    // delegates. The list now holds RecordA, the call on receiver and the call on other. Removing
    // by receiver takes out one of the three, so the log reads "A plain", where the "plain" comes
    // from other, and the count is 2.
    event->AddListenerCall(New<MirelEngine::ListenerCall>(Ref<System::Object>(receiver), plain));
    event->AddListenerCall(New<MirelEngine::ListenerCall>(Ref<System::Object>(other), plain));
    event->RemoveRuntimeListener(Ref<System::Object>(receiver), plain);
    event->Invoke();
    EXPECT_EQ(TakeCalls(), "A plain");
    EXPECT_EQ(event->GetCallList().GetRuntimeCallCount(), 2);
}

namespace
{
// The listener below is a plain function and cannot capture the event, so it reaches it through
// this variable. It must be set before the event is invoked.
Ref<SerializedEvent> s_Reentrant;
void AddDuringInvocation()
{
    RecordCall("adder");
    s_Reentrant->AddRuntimeListener(MirelEngine::EventAction::Bind<&RecordB>());
}
} // namespace

TEST_F(EventTest, ListenersAddedDuringAnInvocationRunFromTheNext)
{
    // The first Invoke logs "adder" and adds RecordB, which does not run in that pass. The second
    // logs "adder B" and adds RecordB once more, so a third would log B twice.
    s_Reentrant = New<SerializedEvent>();
    s_Reentrant->AddRuntimeListener(MirelEngine::EventAction::Bind<&AddDuringInvocation>());
    s_Reentrant->Invoke();
    EXPECT_EQ(TakeCalls(), "adder");
    s_Reentrant->Invoke();
    EXPECT_EQ(TakeCalls(), "adder B");
    // Lets go of the event, which the static would otherwise hold beyond this test. The checks
    // above are EXPECTs, so this line is reached even if one of them fails.
    s_Reentrant = nullptr;
}

TEST_F(EventTest, StoredTypeNamesKeepTypeAndAssembly)
{
    Ref<MirelEngine::ListenerArguments> arguments = New<MirelEngine::ListenerArguments>();
    struct Case
    {
        const char* stored;
        const char* kept;
    };
    // The name is cut at the first of the version, culture and key parts, in whatever order they
    // come. The third row has the key token before the version, so a cut made at the version alone
    // would leave the token behind.
    const Case cases[] = {
        {"Foo.Bar, Assembly-CSharp, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", "Foo.Bar, Assembly-CSharp"},
        {"Foo.Bar, Assembly-CSharp, Culture=neutral", "Foo.Bar, Assembly-CSharp"},
        {"Foo.Bar, Assembly-CSharp, PublicKeyToken=null, Version=1.0.0.0", "Foo.Bar, Assembly-CSharp"},
        {"Foo.Bar, Assembly-CSharp", "Foo.Bar, Assembly-CSharp"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        arguments->m_ObjectValueTypeName = System::String::New(c.stored);
        arguments->OnAfterDeserialize();
        EXPECT_EQ(arguments->m_ObjectValueTypeName->ToUTF8(), c.kept);
    }

    // Resolved with and without the parts, to the class of that assembly; a name without an
    // assembly is an engine class; anything unresolved is MirelEngine.Object.
    const SR::RuntimeClass* bar = Foo::Bar::StaticClass();
    struct Resolution
    {
        const char* stored;
        const SR::RuntimeClass* klass;
    };
    // The array form and the lone comma matter because neither may fail or match Foo.Bar by its
    // prefix: both end at the fallback class. "Foo.Bar" alone also falls back, since without an
    // assembly only engine classes are considered.
    const Resolution resolutions[] = {
        {"Foo.Bar, Assembly-CSharp, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", bar},
        {"Foo.Bar, Assembly-CSharp", bar},
        {"MirelEngine.Component", MirelEngine::Component::StaticClass()},
        {"Foo.Bar", MirelEngine::Object::StaticClass()},
        {"Foo.Bar, Other", MirelEngine::Object::StaticClass()},
        {"Foo.Bar[], Assembly-CSharp", MirelEngine::Object::StaticClass()},
        {",", MirelEngine::Object::StaticClass()},
    };
    for (const Resolution& r : resolutions)
    {
        SCOPED_TRACE(r.stored);
        arguments->m_ObjectValueTypeName = System::String::New(r.stored);
        // Compares class pointers, so a class of the same name from another assembly would not
        // pass.
        EXPECT_EQ(PersistentListener::ResolveObjectParameterClass(arguments), r.klass);
    }
    // The runtime's assembly name ends in .dll while the stored names do not, so resolving has to
    // bridge that difference.
    EXPECT_EQ(SR::RuntimeApiClassGetAssemblyName(bar), std::string("Assembly-CSharp.dll"));
}

TEST_F(EventTest, ObjectArgumentsOfTheWrongTypeArePassedAsNull)
{
    Ref<Foo::Bar> bar = New<Foo::Bar>();
    bar->m_InstanceID = 40;
    // A non-null native pointer is what makes the object count as alive. Its own address serves,
    // and clearing the field further down makes the same object a destroyed one.
    bar->m_CachedPtr.value = bar.Get();
    Ref<Receiver> notBar = MakeReceiver();
    struct Case
    {
        const char* method;
        const char* typeName;
        Ref<MirelEngine::Object> value;
        std::string expected;
    };
    // The stored type name picks the signature first, and the stored object is then checked
    // against that type. With notBar the method taking Foo.Bar is still found and called, only
    // with null. With an empty name the type falls back to MirelEngine.Object, so OnObject is
    // found but OnBar is not, and nothing is called.
    const Case cases[] = {
        {"OnBar", "Foo.Bar, Assembly-CSharp, Version=1.0.0.0", bar, "bar:40"},
        {"OnBar", "Foo.Bar, Assembly-CSharp", notBar, "bar:null"},
        {"OnObject", "", bar, "object:40"},
        {"OnObject", nullptr, notBar, "object:" + std::to_string(notBar->EngineObjectGetInstanceID())},
        // The stored type decides the signature: a name of another class finds no method.
        {"OnBar", "", bar, ""},
        // A value type is never an object argument.
        {"OnInt", "System.Int32", bar, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        Ref<SerializedEvent> event = New<SerializedEvent>();
        Ref<PersistentListener> listener = MakeListener(MakeReceiver(), c.method, 2);
        listener->m_ArgumentValues->m_ObjectValue = c.value;
        // Keeps a null name null instead of making it an empty string. Both must resolve to the
        // engine's base object class.
        listener->m_ArgumentValues->m_ObjectValueTypeName = c.typeName ? System::String::New(c.typeName) : nullptr;
        AddStored(*event, listener);
        event->Invoke();
        EXPECT_EQ(TakeCalls(), c.expected);
    }
    // A destroyed stored object is null.
    bar->m_CachedPtr.value = nullptr;
    Ref<SerializedEvent> event = New<SerializedEvent>();
    Ref<PersistentListener> listener = MakeListener(MakeReceiver(), "OnBar", 2);
    listener->m_ArgumentValues->m_ObjectValue = bar;
    listener->m_ArgumentValues->m_ObjectValueTypeName = System::String::New("Foo.Bar, Assembly-CSharp");
    AddStored(*event, listener);
    // The reference to bar is still set; only its native pointer is cleared. Unlike a destroyed
    // target, which suppresses the call, a destroyed argument still lets the method run.
    event->Invoke();
    EXPECT_EQ(TakeCalls(), "bar:null");
}

TEST_F(EventTest, TypedCallsCheckTheirArguments)
{
    Ref<Receiver> receiver = MakeReceiver();
    const SR::MethodRecord* onInt = MethodOf(Receiver::StaticClass(), "OnInt");
    Ref<ListenerCallT<int32_t>> call = New<ListenerCallT<int32_t>>(Ref<System::Object>(receiver), onInt);
    Ref<ObjectArray> arguments = ObjectArray::New(1);
    const int32_t seven = 7;
    // The argument array holds objects, so the int has to be boxed. The call checks the boxed type
    // and unboxes it again.
    arguments->Data()[0] = MirelEngine::event_detail::BoxArgument(seven);
    call->Invoke(arguments);
    EXPECT_EQ(TakeCalls(), "int:7");

    EXPECT_EQ(Raised([&] { call->Invoke(ObjectArray::New(2)); }).first, "ArgumentException");
    // Text that looks like a number is not converted: the type has to match exactly what the call
    // expects.
    arguments->Data()[0] = Ref<System::Object>(System::String::New("7"));
    EXPECT_EQ(Raised([&] { call->Invoke(arguments); }).first, "ArgumentException");
    // Null cannot be unboxed to an int, so this raises a different exception from a wrong type.
    arguments->Data()[0] = nullptr;
    EXPECT_EQ(Raised([&] { call->Invoke(arguments); }).first, "NullReferenceException");
    EXPECT_EQ(Raised([&] { call->Invoke(nullptr); }).first, "NullReferenceException");
    // None of the four failing calls may have reached the handler before raising.
    EXPECT_EQ(TakeCalls(), "");

    // A two-argument event passes its arguments in order; null passes for references.
    Ref<PairEvent> pair = New<PairEvent>();
    AddStored(*pair, MakeListener(receiver, "OnPair", 0));
    pair->Invoke(System::String::New("a"), nullptr);
    EXPECT_EQ(TakeCalls(), "pair:a,null");
}

TEST_F(EventTest, CallsAreMadeOnlyForMethodsOfTheTargetsClass)
{
    Ref<OtherReceiver> other = New<OtherReceiver>();
    const SR::MethodRecord* plain = MethodOf(Receiver::StaticClass(), "OnPlain");
    const SR::MethodRecord* onInt = MethodOf(Receiver::StaticClass(), "OnInt");
    // The method exists, but it belongs to a class that OtherReceiver is not.
    EXPECT_EQ(Raised([&] { New<MirelEngine::ListenerCall>(Ref<System::Object>(other), plain); }).first,
              "ArgumentException");
    // Here the target fits and the signature does not: a call without arguments cannot take a
    // method that needs an int. The ListenerCallT<float> check below is the same mismatch between
    // two parameter types.
    EXPECT_EQ(Raised([&] { New<MirelEngine::ListenerCall>(Ref<System::Object>(MakeReceiver()), onInt); }).first,
              "ArgumentException");
    EXPECT_EQ(Raised([&] { New<MirelEngine::ListenerCall>(nullptr, plain); }).first, "ArgumentNullException");
    EXPECT_EQ(Raised([&] { New<MirelEngine::ListenerCall>(Ref<System::Object>(other), nullptr); }).first,
              "ArgumentNullException");
    EXPECT_EQ(
        Raised([&] { New<ListenerCallT<float>>(Ref<System::Object>(MakeReceiver()), onInt); }).first,
        "ArgumentException");
}

TEST_F(EventTest, StoredEventsRoundTripThroughTheScriptFieldWriterAndReader)
{
    Ref<EventHolder> holder = New<EventHolder>();
    ASSERT_FALSE(holder->m_OnScore.IsNull());
    // No target is stored, so the loaded listener can call nothing until the test assigns one.
    // State 1 and mode 3 are values to look for after the round trip.
    Ref<PersistentListener> listener = MakeListener(nullptr, "OnInt", 3, 1);
    listener->m_ArgumentValues->m_IntValue = 5;
    listener->m_ArgumentValues->m_FloatValue = 0.25f;
    listener->m_ArgumentValues->m_StringValue = System::String::New("text");
    listener->m_ArgumentValues->m_BoolValue = true;
    listener->m_ArgumentValues->m_ObjectValueTypeName =
        System::String::New("Foo.Bar, Assembly-CSharp, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    AddStored(*holder->m_OnScore, listener);
    AddStored(*holder->m_OnClick, MakeListener(nullptr, "OnPlain", 1));
    holder->m_After = 99;

    const std::vector<uint8_t> bytes = WriteScriptFields(holder.Get());
    ASSERT_FALSE(bytes.empty());

    Ref<EventHolder> loaded = New<EventHolder>();
    loaded->m_OnScore->Invoke(1); // calls built before the load are dropped by it
    ASSERT_TRUE(ReadFields(loaded.Get(), bytes));
    EXPECT_EQ(loaded->m_After, 99);
    ASSERT_EQ(loaded->m_OnScore->m_PersistentGroup->m_ListenerRecords->Count(), 1);
    Ref<PersistentListener> read = (*loaded->m_OnScore->m_PersistentGroup->m_ListenerRecords)[0];
    EXPECT_EQ(read->m_Method->ToUTF8(), "OnInt");
    EXPECT_EQ(int32_t(read->m_ArgumentMode), 3);
    EXPECT_EQ(int32_t(read->m_ListenerState), 1);
    EXPECT_EQ(read->m_ArgumentValues->m_IntValue, 5);
    EXPECT_EQ(read->m_ArgumentValues->m_FloatValue, 0.25f);
    EXPECT_EQ(read->m_ArgumentValues->m_StringValue->ToUTF8(), "text");
    EXPECT_TRUE(read->m_ArgumentValues->m_BoolValue);
    EXPECT_EQ(read->m_ArgumentValues->m_ObjectValueTypeName->ToUTF8(), "Foo.Bar, Assembly-CSharp");
    EXPECT_EQ(loaded->m_OnClick->m_PersistentGroup->m_ListenerRecords->Count(), 1);
    // Loading has to set this flag, because the Invoke before the load already built a call list
    // from the old, empty records.
    EXPECT_TRUE(loaded->m_OnScore->m_PersistentDirty);
    EXPECT_EQ(loaded->m_OnScore->m_EventTypeName->ToUTF8(), "EventTests.IntEvent, EventTests");

    // The loaded listener calls once it has a live target.
    Ref<Receiver> target = MakeReceiver();
    // Written directly without marking the event dirty. That works because the flag set by the
    // load is still up; after an Invoke the change would need MarkPersistentDirty.
    read->m_TargetObject = target;
    // Mode 3 passes the stored 5, not the 1 given here.
    loaded->m_OnScore->Invoke(1);
    EXPECT_EQ(TakeCalls(), "int:5");

    // The type tree built for the script describes the same bytes: a converting read through it
    // finds every stored listener field.
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions);
    // The root must be called Base, the name ConvertFields asks for. The transfer between begin
    // and end then adds the script's fields below it.
    build.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    TransferScriptFields(build, holder.Get(), ScriptingObjectGetClass(holder.Get()), nullptr);
    build.EndTransfer();
    Ref<EventHolder> converted = New<EventHolder>();
    ConvertFields(converted.Get(), tree, bytes);
    EXPECT_EQ(converted->m_After, 99);
    ASSERT_EQ(converted->m_OnScore->m_PersistentGroup->m_ListenerRecords->Count(), 1);
    Ref<PersistentListener> convertedListener = (*converted->m_OnScore->m_PersistentGroup->m_ListenerRecords)[0];
    EXPECT_EQ(convertedListener->m_Method->ToUTF8(), "OnInt");
    EXPECT_EQ(convertedListener->m_ArgumentValues->m_IntValue, 5);
    EXPECT_EQ(convertedListener->m_ArgumentValues->m_StringValue->ToUTF8(), "text");
}

TEST_F(EventTest, StoredListenersAreReadUnderTheirEarlierNames)
{
    // The nodes and the bytes below must list the same values in the same order, since the tree is
    // the only description of where each value lies. The target is left out of both, so the read
    // must also cope with a field that was not stored.
    std::vector<Node> nodes = StringNodes(1, "methodName");
    nodes.push_back({1, "int", "mode", 4});
    nodes.push_back({1, "ListenerArguments", "arguments", -1});
    nodes.push_back({2, "int", "intArgument", 4});
    nodes.push_back({2, "float", "floatArgument", 4});
    for (const Node& node : StringNodes(2, "stringArgument"))
        nodes.push_back(node);
    for (const Node& node : StringNodes(2, "objectArgumentAssemblyTypeName"))
        nodes.push_back(node);
    nodes.push_back({1, "int", "m_Enabled", 4});
    std::vector<uint8_t> bytes;
    PutText(bytes, "OnInt");
    Put(bytes, int32_t(3));
    Put(bytes, int32_t(5));
    Put(bytes, 1.5f);
    PutText(bytes, "old");
    PutText(bytes, "Foo.Bar, Assembly-CSharp, Version=1.0.0.0");
    Put(bytes, int32_t(1));

    Ref<PersistentListener> listener = New<PersistentListener>();
    // Starts from a state other than the stored 1. If m_Enabled were not matched to the state
    // field, the listener would remain off and the check below would fail.
    listener->m_ListenerState = MirelEngine::ListenerCallState::Off;
    ConvertFields(listener.Get(), nodes, bytes);
    ASSERT_FALSE(listener->m_Method.IsNull());
    EXPECT_EQ(listener->m_Method->ToUTF8(), "OnInt");
    EXPECT_EQ(int32_t(listener->m_ArgumentMode), 3);
    EXPECT_EQ(int32_t(listener->m_ListenerState), 1);
    EXPECT_EQ(listener->m_ArgumentValues->m_IntValue, 5);
    EXPECT_EQ(listener->m_ArgumentValues->m_FloatValue, 1.5f);
    EXPECT_EQ(listener->m_ArgumentValues->m_StringValue->ToUTF8(), "old");
    EXPECT_EQ(listener->m_ArgumentValues->m_ObjectValueTypeName->ToUTF8(), "Foo.Bar, Assembly-CSharp");

    // The group's list under its earlier name.
    Ref<MirelEngine::PersistentListenerGroup> group = New<MirelEngine::PersistentListenerGroup>();
    const std::vector<Node> groupNodes = {{1, "vector", "m_Listeners", -1},
                                          {2, "Array", "Array", -1, true},
                                          {3, "int", "size", 4},
                                          {3, "PersistentListener", "data", -1},
                                          {4, "int", "mode", 4}};
    std::vector<uint8_t> groupBytes;
    // The element count comes first, then one int for each element, because the stored element has
    // only a mode. The 12 bytes are 2, 1 and 6, so the second listener ends up with mode 6.
    Put(groupBytes, int32_t(2));
    Put(groupBytes, int32_t(1));
    Put(groupBytes, int32_t(6));
    ConvertFields(group.Get(), groupNodes, groupBytes);
    ASSERT_EQ(group->m_ListenerRecords->Count(), 2);
    EXPECT_EQ(int32_t((*group->m_ListenerRecords)[1]->m_ArgumentMode), 6);
}
