/*
 * Exercises calls from native code into script methods, the logging of what they throw, and the
 * component queries that scripts ask of game objects. The first half builds ScriptingInvocation
 * objects on a Mover instance, and inspects results, exceptions and captured log text; shared
 * flags make the script-side stack trace helpers throw on demand. The second half installs a small
 * component support that maps components to script classes, then runs ComponentQuery in its
 * single, array and list forms. Both the stack trace flags and the installed support are global,
 * so the fixtures reset or restore them.
 */
#include "Runtime/BaseClasses/ScriptComponentSupport.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingStackTrace.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/Runtime/Mono/BridgeTestScripts.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using BridgeTests::GetStackTraceBehaviour;
using Mirel::ScriptRuntime::ManagedException;

// Gives each test a fresh Mover and default stack trace behaviour.
class ScriptingInvocations : public testing::Test
{
protected:
    void SetUp() override
    {
        BridgeTests::EnsureBridgeTestRuntime();
        // The behaviour object is shared by the whole process. Resetting it here keeps a flag set
        // by one test, such as extractThrows, from reaching the next.
        GetStackTraceBehaviour() = BridgeTests::StackTraceBehaviour();
        m_Mover = ScriptingObjectNew(BridgeTests::Mover::StaticClass());
    }

    // Looks the method up by name alone: -1 accepts any parameter count and 0 sets no filter. An
    // unknown name gives null, which the invocation then carries as its method.
    MethodRecord* MoverMethod(const char* name)
    {
        return FindMethodByName(BridgeTests::Mover::StaticClass(), name, -1, 0);
    }

    ManagedObject* m_Mover = nullptr;
};

// Obtains the exception object by really raising and catching it, so it is built the way native
// code builds one. The text goes through "%s", which keeps a percent sign in it from being read as
// a format.
ManagedObject* MakeException(const char* message)
{
    try
    {
        RaiseInvalidOperationException("%s", message);
    }
    catch (const ManagedException& e)
    {
        return e.GetException();
    }
    return nullptr;
}
} // namespace

TEST_F(ScriptingInvocations, AThrowingMethodIsLoggedOnceInTheScriptExceptionForm)
{
    LogCapture capture;
    GetStackTraceBehaviour().postprocessThrows = false;
    ScriptingInvocation invocation(MoverMethod("Explode"), m_Mover);
    invocation.instanceID = 4242;
    invocation.arguments.AddInt(3);
    ManagedObject* exception = nullptr;
    // A throwing call returns null and reports the exception twice, through the out parameter and
    // in the invocation's own field; the checks below expect the same object in both.
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(invocation.exception, exception);
    EXPECT_EQ(ScriptingObjectGetClass(exception), System::InvalidOperationException::StaticClass());

    const std::string text = capture.Text();
    // Counting the text, rather than just finding it, catches an exception that is logged at two
    // levels.
    EXPECT_EQ(CountOf(text, "exploded with 3"), 1) << text;
    // The message with the exception's own trace (the managed frame it passed), then the entry's
    // fixed file and line.
    EXPECT_NE(text.find("InvalidOperationException: exploded with 3\nGame.Mover:Explode ()\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("(Filename: currently not available on quadrel Line: -1)\n\n"), std::string::npos) << text;

    capture.Clear();
    // Turning logging off silences only the log; the exception still comes back to the caller. The
    // invocation is reused with the argument it already holds.
    invocation.logException = false;
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(ScriptingInvocations, ArgumentsTypedResultsAndTheCountCheck)
{
    ScriptingInvocation sum(MoverMethod("Sum"), m_Mover);
    sum.arguments.AddFloat(1.5f);
    // Sum takes two parameters and has one argument so far. CheckAndInvoke therefore returns null
    // without calling it, and since no script code ran there is no exception either.
    EXPECT_FALSE(sum.Check());
    EXPECT_EQ(sum.CheckAndInvoke(), nullptr);
    EXPECT_EQ(sum.exception, nullptr);
    sum.arguments.AddInt(2);
    EXPECT_TRUE(sum.Check());
    ManagedObject* boxed = sum.CheckAndInvoke();
    ASSERT_NE(boxed, nullptr);
    // The result comes back boxed and has to be unboxed as the method's own return type: 1.5 + 2 =
    // 3.5, a float.
    EXPECT_FLOAT_EQ(*static_cast<float*>(ScriptingObjectUnbox(boxed)), 3.5f);
    sum.arguments.AddInt(9);
    // The arguments beyond what the method takes are dropped: three were added, Sum has two
    // parameters, so the count goes back to 2.
    sum.AdjustArgumentCount();
    EXPECT_EQ(sum.arguments.count, 2);

    // Through the interface method: the virtual call reaches the override.
    ScriptingInvocation score(FindMethodByName(BridgeTests::IScore::StaticClass(), "Score", 0, 0), m_Mover);
    EXPECT_EQ(score.InvokeInt(), 7);
    ScriptingInvocation positive(BridgeTests::Mover::StaticClass(), "IsPositive");
    // This constructor takes a class and a method name but no receiver, so the object is set
    // separately.
    positive.object = m_Mover;
    positive.arguments.AddInt(5);
    EXPECT_TRUE(positive.InvokeBoolean());

    LogCapture capture;
    ScriptingInvocation failing(MoverMethod("Explode"), m_Mover);
    failing.arguments.AddInt(1);
    // When the method throws, the typed calls fall back to 0 and false. A caller that must tell
    // this from a real 0 has to look at the exception.
    EXPECT_EQ(failing.InvokeInt(), 0);
    EXPECT_FALSE(failing.InvokeBoolean());

    // A failed lookup leaves a null method, and invoking that returns null instead of crashing.
    ScriptingInvocation none("MirelEngine.dll", "Game", "Mover", "NoSuchMethod");
    EXPECT_EQ(none.method, nullptr);
    EXPECT_EQ(none.Invoke(), nullptr);
}

TEST_F(ScriptingInvocations, ArgumentsBeyondTheCapacityAreRefused)
{
    static int s_Asserts;
    s_Asserts = 0;
    // The handler only counts, so the refusals below can be provoked without stopping the test. It
    // is a plain function pointer, hence the static counter, which is reset in case the test is
    // repeated.
    const AssertHandler previous = SetAssertHandler([](const char*, const char*, int) { ++s_Asserts; });
    ScriptingArguments arguments;
    for (int i = 0; i < ScriptingArguments::kMaxArguments; ++i)
        EXPECT_TRUE(arguments.AddInt(i));
    // Each refused add returns false and asserts once, whatever the kind of argument, which makes
    // three asserts. The count stays at the capacity.
    EXPECT_FALSE(arguments.AddInt(99));
    EXPECT_FALSE(arguments.AddString("text"));
    EXPECT_FALSE(arguments.AddObject(nullptr));
    EXPECT_EQ(arguments.count, ScriptingArguments::kMaxArguments);
    EXPECT_EQ(s_Asserts, 3);
    // Reads the values back through the argument pointers, to show that the refused adds overwrote
    // none of the earlier ones.
    for (int i = 0; i < ScriptingArguments::kMaxArguments; ++i)
        EXPECT_EQ(*static_cast<int32_t*>(arguments.arguments[i]), i);

    // A method of more parameters than the set holds is not called: it would read past the block.
    ScriptingInvocation eleven(MoverMethod("Eleven"));
    // Fills the set exactly to its capacity, which asserts nothing; the method still wants one
    // argument more than can be given.
    for (int i = 0; i < ScriptingArguments::kMaxArguments; ++i)
        eleven.arguments.AddInt(i);
    ManagedObject* exception = nullptr;
    EXPECT_EQ(eleven.Invoke(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    // The script method counts its own calls, so 0 shows that it was never entered; the null
    // result alone could not tell.
    EXPECT_EQ(BridgeTests::Mover::s_ElevenCalls, 0);
    // The previous handler is put back before the last check. The total of 4 is the three refused
    // adds plus the one refused call.
    SetAssertHandler(previous);
    EXPECT_EQ(s_Asserts, 4);
}

TEST_F(ScriptingInvocations, LogScriptingExceptionPutsThePrefixFirst)
{
    LogCapture capture;
    LogScriptingException(MakeException("it broke"), 0, "While loading: ");
    const std::string text = capture.Text();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the log begins with the prefix and not merely that it contains it.
    EXPECT_EQ(text.rfind("While loading: InvalidOperationException: it broke\n", 0), 0u) << text;
    EXPECT_NE(text.find("(Filename: currently not available on quadrel Line: -1)"), std::string::npos) << text;
}

TEST_F(ScriptingInvocations, AnExtractionThatThrowsLogsTheSecondExceptionsClassAndLeavesTheRecordEmpty)
{
    LogCapture capture;
    GetStackTraceBehaviour().extractThrows = true;
    ScriptingExceptionInfo info;
    // A leftover value shows that the record is cleared even when the extraction fails part way.
    info.message = "stale";
    ExtractExceptionInfo(MakeException("first"), info);
    EXPECT_EQ(info.message, "");
    EXPECT_EQ(info.stackTrace, "");
    EXPECT_EQ(info.file, "");
    EXPECT_NE(capture.Text().find("Couldn't extract exception string from exception (another exception of class "
                                  "'ArgumentException' was thrown while processing the stack trace)"),
              std::string::npos)
        << capture.Text();
}

TEST_F(ScriptingInvocations, LogStackTracesFollowTheModeBits)
{
    struct Case
    {
        uint32_t mode;
        const char* trace;
        const char* stripped;
    };
    // The same stack trace gives three outcomes. Mode 1 appends a blank line and the file and line
    // to the raw trace; adding 0x4000 leaves that tail off but keeps the stripped form; adding
    // 0x40000 leaves both strings empty.
    const Case cases[] = {
        {1, "Game.Mover:Update ()\n\n[Bridge.cpp line 12]", "stripped: Game.Mover:Update ()\n"},
        {1 | 0x4000, "Game.Mover:Update ()\n", "stripped: Game.Mover:Update ()\n"},
        {1 | 0x40000, "", ""},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop because the call receives them in a form it can write to: a row
        // must not start with what the previous one left behind.
        std::string stripped, trace, file = "Bridge.cpp";
        int line = 12;
        ExtractStackTraceForLog("message", stripped, trace, 0, file, &line, c.mode, 0);
        EXPECT_EQ(trace, c.trace) << c.mode;
        EXPECT_EQ(stripped, c.stripped) << c.mode;
    }
    // A post-processor that throws leaves the stripped trace as it was.
    LogCapture capture;
    GetStackTraceBehaviour().postprocessThrows = true;
    // The preset text has to survive: when the post-processor throws, the failure is logged and
    // the output is not touched.
    std::string out = "unchanged";
    PostprocessStackTrace("raw", out);
    EXPECT_EQ(out, "unchanged");
    EXPECT_NE(capture.Text().find("Failed to postprocess stacktrace\n"), std::string::npos);
}

// --- Component queries ---------------------------------------------------------------------------

namespace
{
// The scripting layer's component support as far as the queries read it: each script component's
// script class.
class ScriptClasses : public IScriptComponentSupport
{
public:
    // Keyed by the component's address. A component that was not entered counts as having no
    // script class.
    std::map<const Component*, RuntimeClass*> classes;

    // The overrides other than GetScriptClassOfComponent give empty answers or do nothing. A query
    // that started to depend on one of them would need a real answer here.
    ScriptingClassPtr FindScriptClassByName(const char*) override { return nullptr; }
    const char* GetScriptClassName(ScriptingClassPtr) override { return ""; }
    const char* GetScriptClassNamespace(ScriptingClassPtr) override { return ""; }
    bool IsSameOrSubclass(ScriptingClassPtr, ScriptingClassPtr) override { return false; }
    ScriptingClassPtr GetNativeScriptingClass(ClassID) override { return nullptr; }
    Object* FindScriptObject(ScriptingClassPtr) override { return nullptr; }
    int CheckScriptValidity(Object&) override { return 0; }
    bool IsEditorScript(Object&) override { return false; }
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr) override { return nullptr; }
    void GetRequiredComponents(ScriptingClassPtr, dynamic_array<ScriptingClassPtr>&) override {}
    ScriptingClassPtr GetScriptClassOfComponent(const Component& behaviour) override
    {
        auto it = classes.find(&behaviour);
        return it == classes.end() ? nullptr : it->second;
    }
    void SetComponentScript(Component&, Object*, ScriptingClassPtr) override {}
    bool HasDestructionBegun(const Component&) override { return false; }
    void WillDestroyGameObject(GameObject&) override {}
};

// Game object fixture that swaps in its own component support for the length of a test, so the
// script class of each component is whatever the test has entered.
class ComponentQueries : public GameObjectTest
{
protected:
    void SetUp() override
    {
        BridgeTests::EnsureBridgeTestRuntime();
        GameObjectTest::SetUp();
        // The support in place is remembered so that TearDown can restore it.
        m_Previous = GetScriptComponentSupport();
        SetScriptComponentSupport(&m_Scripts);
    }
    void TearDown() override
    {
        // The base teardown runs while this fixture's support is still installed. The old pointer
        // must be back before the fixture is destroyed, because m_Scripts is a member and goes
        // with it.
        GameObjectTest::TearDown();
        SetScriptComponentSupport(m_Previous);
    }

    // Adds a component that counts as a script of the given class. Two things must agree: the map
    // entry, from which the support answers for its class, and the bound twin, an instance of that
    // same class that the queries return.
    RecordingComponent& AddScript(GameObject& gameObject, RuntimeClass* klass)
    {
        RecordingComponent& script = AddRecording(gameObject, kScriptId);
        m_Scripts.classes[&script] = klass;
        // A script component's twin is its script instance.
        BindManagedTwin(ScriptingObjectNew(klass), &script);
        return script;
    }

    static ManagedObject* TypeOf(RuntimeClass* klass) { return ScriptingClassGetTypeObject(klass); }

    // Copies an array result into a vector, so it can be compared as a whole, order included. The
    // cast is not checked: pass only the array form of a query, not a single result.
    static std::vector<ManagedObject*> Elements(ManagedObject* array)
    {
        std::vector<ManagedObject*> elements;
        auto* managed = static_cast<ScriptingArray*>(array);
        for (int32_t i = 0; i < GetScriptingArrayLength(managed); ++i)
            elements.push_back(ScriptingArrayGetObject(managed, i));
        return elements;
    }

    ScriptClasses m_Scripts;
    IScriptComponentSupport* m_Previous = nullptr;
};
} // namespace

TEST_F(ComponentQueries, DownwardQueriesSkipInactiveSubtreesButAlwaysSearchTheStart)
{
    GameObject& root = MakeNode("root", nullptr);
    GameObject& child = MakeNode("child", &root);
    GameObject& grandchild = MakeNode("grandchild", &child);
    RecordingComponent& onRoot = AddScript(root, BridgeTests::Mover::StaticClass());
    RecordingComponent& onGrandchild = AddScript(grandchild, BridgeTests::FastMover::StaticClass());
    // The first expectation depends on this node being inactive, so the test stops here if that
    // ever changes.
    ASSERT_FALSE(child.IsSelfActive()); // made inactive

    ComponentQuery query;
    query.gameObject = &root;
    query.type = TypeOf(BridgeTests::Mover::StaticClass());
    query.recursive = true;
    // FastMover counts as a Mover, so the grandchild's script would match by type. It is missing
    // only because its parent is inactive.
    EXPECT_EQ(Elements(GetComponentsOfType(query)), std::vector<ManagedObject*>{ObjectToScriptingObject(&onRoot)});
    query.includeInactive = true;
    EXPECT_EQ(Elements(GetComponentsOfType(query)),
              (std::vector<ManagedObject*>{ObjectToScriptingObject(&onRoot), ObjectToScriptingObject(&onGrandchild)}));
    // By default the array's element class is the common Component class, whatever type was
    // searched for. With useSearchType set it is the searched class, which script code needs when
    // it expects an array of that type.
    EXPECT_EQ(ScriptingObjectGetClass(GetComponentsOfType(query)),
              ScriptingArrayClassOf(GetCommonScriptingClasses().component, 1));
    query.useSearchType = true;
    EXPECT_EQ(ScriptingObjectGetClass(GetComponentsOfType(query)),
              ScriptingArrayClassOf(BridgeTests::Mover::StaticClass(), 1));

    // The start is searched even when it is inactive itself; interfaces find scripts too.
    ComponentQuery fromGrandchild;
    fromGrandchild.gameObject = &grandchild;
    fromGrandchild.type = TypeOf(BridgeTests::IScore::StaticClass());
    fromGrandchild.recursive = true;
    fromGrandchild.single = true;
    // In the single form the component itself is returned, not an array of one.
    EXPECT_EQ(GetComponentsOfType(fromGrandchild), ObjectToScriptingObject(&onGrandchild));
}

// Unlike the downward search, the upward single search makes no exception for its starting object:
// the child holds a matching script and is still passed over while inactive.
TEST_F(ComponentQueries, UpwardSingleQueriesPassOverInactiveObjects)
{
    GameObject& parent = MakeNode("parent", nullptr);
    GameObject& child = MakeNode("child", &parent);
    RecordingComponent& onChild = AddScript(child, BridgeTests::Mover::StaticClass());
    RecordingComponent& onParent = AddScript(parent, BridgeTests::Mover::StaticClass());
    ComponentQuery query;
    query.gameObject = &child;
    query.type = TypeOf(BridgeTests::Mover::StaticClass());
    query.recursive = true;
    query.upwards = 1;
    query.single = true;
    // Neither is active in the hierarchy: nothing is found until inactive ones count.
    EXPECT_EQ(GetComponentsOfType(query), nullptr);
    query.includeInactive = true;
    // Both objects now qualify, and the child wins because the search starts there and moves up.
    // The parent's script is there to make a wrong order visible.
    EXPECT_EQ(GetComponentsOfType(query), ObjectToScriptingObject(&onChild));
    (void)onParent;
}

TEST_F(ComponentQueries, AResultsListKeepsALongEnoughArrayAndNullsItsTail)
{
    using List = System::Collections::Generic::List<BridgeTests::Ref<BridgeTests::Component>>;
    GameObject& node = MakeNode("node", nullptr);
    for (int i = 0; i < 3; ++i)
        AddRecording(node, kMeshFilterId);
    List* list = List::New();
    // Eight real objects give the backing array room to spare and fill the slots past the result,
    // so nulling the tail has something to clear.
    for (int i = 0; i < 8; ++i)
        list->Add(BridgeTests::Ref<BridgeTests::Component>(
            static_cast<BridgeTests::Component*>(ScriptingObjectNew(BridgeTests::Component::StaticClass()))));
    ScriptingListFields* fields = GetScriptingListFields(list);
    ScriptingArray* items = fields->items;
    const int32_t capacity = GetScriptingArrayLength(items);
    const int32_t version = fields->version;

    ComponentQuery query;
    query.gameObject = &node;
    query.type = TypeOf(BridgeTests::Component::StaticClass());
    query.resultsList = list;
    // The list form returns null and delivers its result only through the list.
    EXPECT_EQ(GetComponentsOfType(query), nullptr);
    // The same array object must still be there: an array that is long enough is reused, not
    // replaced by an equal one.
    EXPECT_EQ(fields->items, items);
    EXPECT_EQ(fields->count, 4); // the transform and the three mesh filters
    EXPECT_EQ(fields->version, version + 1);
    EXPECT_EQ(ScriptingArrayGetObject(items, 0), ObjectToScriptingObject(&node.GetTransform()));
    // Slots 4 to 7 held objects before the query. Left alone, they would keep those objects
    // reachable although the count no longer covers them.
    for (int32_t i = 4; i < capacity; ++i)
        EXPECT_EQ(ScriptingArrayGetObject(items, i), nullptr);

    // Too short an array is replaced by one of exactly the count.
    fields->items = ScriptingArrayNew(BridgeTests::Component::StaticClass(), 8, 1);
    // One slot cannot take four results, so the search puts in a new array of length 4, without
    // spare capacity.
    GetComponentsOfType(query);
    EXPECT_EQ(GetScriptingArrayLength(fields->items), 4);
}

TEST_F(ComponentQueries, ManyResultsComeBackWholeAndInOrder)
{
    // Past what a search keeps on the stack, in the array form and the list form alike.
    GameObject& node = MakeNode("node", nullptr);
    std::vector<ManagedObject*> expected{ObjectToScriptingObject(&node.GetTransform())};
    // Each twin is noted as its component is added, so the expected order is the order of adding:
    // the transform and then 100 mesh filters, 101 in all.
    for (int i = 0; i < 100; ++i)
        expected.push_back(ObjectToScriptingObject(&AddRecording(node, kMeshFilterId)));
    ComponentQuery query;
    query.gameObject = &node;
    query.type = TypeOf(BridgeTests::Component::StaticClass());
    EXPECT_EQ(Elements(GetComponentsOfType(query)), expected);

    using List = System::Collections::Generic::List<BridgeTests::Ref<BridgeTests::Component>>;
    List* list = List::New();
    query.resultsList = list;
    GetComponentsOfType(query);
    ScriptingListFields* fields = GetScriptingListFields(list);
    // This one stops the test on failure, because the loop below indexes expected by the list's
    // count.
    ASSERT_EQ(fields->count, int32_t(expected.size()));
    for (int32_t i = 0; i < fields->count; ++i)
        EXPECT_EQ(ScriptingArrayGetObject(fields->items, i), expected[size_t(i)]) << i;
}

TEST_F(ComponentQueries, TypeLookupsAndFailures)
{
    GameObject& node = MakeNode("node", nullptr);
    AddRecording(node, kMeshFilterId);
    // An engine type goes straight to the component list.
    EXPECT_EQ(GetComponentByType(node, TypeOf(BridgeTests::Transform::StaticClass())),
              ObjectToScriptingObject(&node.GetTransform()));
    // A type the object lacks is not an error: the lookup answers null.
    EXPECT_EQ(GetComponentByType(node, TypeOf(BridgeTests::Camera::StaticClass())), nullptr);
    // A message parameter kind stands for no component.
    EXPECT_EQ(GetComponentByType(node, TypeOf(Mirel::ScriptRuntime::GetCoreClasses().int32)), nullptr);
    ComponentQuery query;
    query.gameObject = &node;
    query.type = TypeOf(Mirel::ScriptRuntime::GetCoreClasses().int32);
    // The array form answers with an empty array where the single lookup above gives null.
    EXPECT_EQ(GetScriptingArrayLength(static_cast<ScriptingArray*>(GetComponentsOfType(query))), 0);

    // A missing type, in contrast to one that matches nothing, raises an exception. FAIL leaves
    // the test if the call returns normally.
    query.type = nullptr;
    try
    {
        GetComponentsOfType(query);
        FAIL();
    }
    catch (const ManagedException& e)
    {
        EXPECT_EQ(ScriptingObjectGetClass(e.GetException()), System::ArgumentException::StaticClass());
        EXPECT_EQ(ScriptingStringToUTF8(e.GetException()->_message.Get()), "Type cannot be null.");
    }
}

TEST_F(ComponentQueries, RememberedSearchesFollowEveryChangeOfTheAnswer)
{
    // The same non-recursive searches, asked again after each change that alters their answers,
    // answer as a fresh search would: by an interface, a script class and an engine class, in the
    // array form and into a list.
    using List = System::Collections::Generic::List<BridgeTests::Ref<BridgeTests::Component>>;
    GameObject& node = MakeNode("node", nullptr);
    RuntimeClass* const searched[] = {BridgeTests::IScore::StaticClass(), BridgeTests::Mover::StaticClass(),
                                      BridgeTests::Component::StaticClass()};
    List* list = List::New();
    // Asks the same question in array, list and single form and checks that the three agree, then
    // returns the array's elements. The list is shared by all calls, so each fill must also
    // replace what the previous search left in it.
    auto answers = [&](RuntimeClass* klass)
    {
        ComponentQuery query;
        query.gameObject = &node;
        query.type = TypeOf(klass);
        query.includeInactive = true;
        std::vector<ManagedObject*> found = Elements(GetComponentsOfType(query));
        query.resultsList = list;
        GetComponentsOfType(query);
        ScriptingListFields* fields = GetScriptingListFields(list);
        std::vector<ManagedObject*> listed;
        for (int32_t i = 0; i < fields->count; ++i)
            listed.push_back(ScriptingArrayGetObject(fields->items, i));
        EXPECT_EQ(listed, found);
        query.resultsList = nullptr;
        query.single = true;
        EXPECT_EQ(GetComponentsOfType(query), found.empty() ? nullptr : found.front());
        return found;
    };
    auto twin = [](Component& component) { return ObjectToScriptingObject(&component); };
    // Repeats the searches so that their answers are remembered right before a change. Without
    // this step an outdated answer could not show up afterwards.
    auto askAll = [&] {
        for (RuntimeClass* klass : searched)
            answers(klass);
    };

    askAll();
    // Nothing on the node implements the interface yet. This empty answer is remembered as well
    // and must not survive the script added next.
    EXPECT_TRUE(answers(searched[0]).empty());
    RecordingComponent& mover = AddScript(node, BridgeTests::FastMover::StaticClass());
    RecordingComponent& filter = AddRecording(node, kMeshFilterId);
    // The new script's class is FastMover, which satisfies both the interface and the Mover
    // search.
    EXPECT_EQ(answers(searched[0]), std::vector<ManagedObject*>{twin(mover)});
    EXPECT_EQ(answers(searched[2]), (std::vector<ManagedObject*>{twin(node.GetTransform()), twin(mover), twin(filter)}));

    // Another component support says the script component has no script class.
    askAll();
    ScriptClasses none;
    // The node itself does not change here, only the source of script classes. The new support has
    // an empty map, so remembered answers that looked only at the node's component list would be
    // wrong.
    SetScriptComponentSupport(&none);
    EXPECT_TRUE(answers(searched[0]).empty());
    EXPECT_TRUE(answers(searched[1]).empty());
    SetScriptComponentSupport(&m_Scripts);
    // Putting the first support back must bring the old answer back too.
    EXPECT_EQ(answers(searched[1]), std::vector<ManagedObject*>{twin(mover)});

    // A component taken out of the list, and the raw list edited in place.
    askAll();
    // Takes the entry out of the component list only; the mover object lives on and is put back
    // below.
    node.RemoveComponentAtIndex(node.GetComponentIndex(&mover));
    EXPECT_TRUE(answers(searched[0]).empty());
    EXPECT_EQ(answers(searched[2]), (std::vector<ManagedObject*>{twin(node.GetTransform()), twin(filter)}));
    askAll();
    // Gives direct access to the entries, so the push below goes past the component functions of
    // the game object. A remembered search has to notice this too.
    GameObject::Container& entries = node.GetComponentContainerInternal();
    entries.push_back({kScriptId, &mover});
    EXPECT_EQ(answers(searched[1]), std::vector<ManagedObject*>{twin(mover)});
    // The raw entry is removed before the component is appended in the regular way, otherwise the
    // mover would be listed, and found, twice.
    entries.pop_back();
    node.AppendComponentEntry(mover);
    EXPECT_EQ(answers(searched[0]), std::vector<ManagedObject*>{twin(mover)});

    // A search from another thread answers the same without the main thread's remembered ones.
    askAll();
    std::vector<ManagedObject*> fromWorker;
    std::thread worker(
        [&]
        {
            // The thread has to be attached to the runtime before it touches managed objects, and
            // detaches itself when it is done with them.
            Mirel::ScriptRuntime::RuntimeThread* attached =
                Mirel::ScriptRuntime::RuntimeApiThreadAttach(Mirel::ScriptRuntime::RuntimeApiGetDomain());
            fromWorker = answers(searched[2]);
            Mirel::ScriptRuntime::RuntimeApiThreadDetach(attached);
        });
    // The main thread waits here before it reads fromWorker or uses the shared list again, so
    // neither needs a lock.
    worker.join();
    EXPECT_EQ(fromWorker, answers(searched[2]));
}
