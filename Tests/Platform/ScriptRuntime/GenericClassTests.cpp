/*
 * Checks how generic script classes written as C++ templates appear to the runtime: as
 * definitions, as instances made for given arguments, and as bases of ordinary classes. Most tests
 * take a class from StaticClass or look a definition up by name, then compare what the native
 * interface and the reflection types report with tables of expected rows. Others invoke methods,
 * run the collector, read the native heap's use or start threads. The fixture opens the test
 * assembly before each test, which has to happen before a definition is looked up.
 */
#include "Tests/Platform/ScriptRuntime/GenericScripts.h"

#include "Platform/ScriptRuntime/ReportHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <malloc.h>
#include <string>
#include <thread>

namespace generic_class_tests
{
using namespace Mirel::ScriptRuntime;

namespace
{
using System::Collections::Generic::List;
using TestGeneric::ComputedValue;
using TestGeneric::IValue;
using TestGeneric::KeyedValue;
using TestGeneric::LevelScore;
using TestGeneric::Singleton;
using IntByName = KeyedValue<int32_t, Ref<System::String>>;
using FloatByMover = KeyedValue<float, Ref<TestGame::Mover>>;

// A definition no registration list names, and one whose base is that definition.
template <class T>
class Unlisted : public System::Object
{
    MIREL_GENERIC_CLASS(Unlisted, System::Object, "TestGeneric", "Unlisted", T)
    MIREL_FIELD(T, m_Value);
};
// Registration is tried in the last test alone, where it has to fail because Unlisted has no class
// to serve as the base.
template <class T>
class Orphan : public Unlisted<T>
{
    MIREL_GENERIC_CLASS(Orphan, Unlisted<T>, "TestGeneric", "Orphan", T)
};

// Collects report text while KeepReport is installed. Reports are appended, so an unexpected
// second one would also break the exact comparison in the last test.
std::string s_Reports;
void KeepReport(ReportSeverity, const char* text)
{
    s_Reports += text;
}

class ScriptRuntimeGenerics : public testing::Test
{
protected:
    void SetUp() override { m_Image = TestGame::OpenTestAssembly(); }
    AssemblyImage* m_Image = nullptr;
};

// Null becomes "<null>", so that a table row can expect a missing name and tell it from an empty
// one.
std::string Text(const Ref<System::String>& string)
{
    return string.IsNull() ? "<null>" : string->ToUTF8();
}

// The returned name is a malloc block that belongs to the caller, so it is copied and then freed
// here.
std::string TypeName(const RuntimeType* type)
{
    char* name = RuntimeApiTypeGetName(type);
    std::string result = name;
    std::free(name);
    return result;
}

// Finds a definition by its name with the number of parameters after a backtick, such as
// "KeyedValue`2". The result is null if there is none.
RuntimeClass* Definition(const char* name)
{
    return RuntimeApiFindClass(TestGame::OpenTestAssembly(), "TestGeneric", name);
}

// For an instance these are its actual arguments, for a definition its own parameters; a class
// that is not generic gives an empty list.
std::vector<RuntimeClass*> Arguments(const RuntimeClass* klass)
{
    std::vector<RuntimeClass*> arguments;
    RuntimeApiClassGetGenericArguments(klass, arguments);
    return arguments;
}

std::string FieldTypeName(const RuntimeClass* klass, const char* name)
{
    FieldRecord* field = RuntimeApiClassGetFieldFromName(klass, name);
    return field != nullptr ? TypeName(RuntimeApiFieldGetType(field)) : "<none>";
}
} // namespace

// Follows the chain from instance to definition and to parent, and shows that a base is itself an
// instance on the matching arguments: KeyedValue on int32 and string has ComputedValue on int32 as
// its parent, since only the first argument is passed on.
TEST_F(ScriptRuntimeGenerics, InstancesAreMadeOnceAndParentedOnTheirBasesInstances)
{
    const CoreClasses& core = GetCoreClasses();
    RuntimeClass* keyed = Definition("KeyedValue`2");
    RuntimeClass* computed = Definition("ComputedValue`1");
    RuntimeClass* value = Definition("IValue`1");
    ASSERT_NE(keyed, nullptr);
    ASSERT_NE(computed, nullptr);
    ASSERT_NE(value, nullptr);
    struct Case
    {
        RuntimeClass* klass;
        RuntimeClass* definition;
        RuntimeClass* parent;
        std::vector<RuntimeClass*> arguments;
        const char* typeName;
    };
    // Two rows differ in kind. The interface instance has no parent, and LevelScore is an ordinary
    // class, so it has neither definition nor arguments although its parent is a generic instance.
    const Case cases[] = {
        {ComputedValue<int32_t>::StaticClass(), computed, TestEngine::Behaviour::StaticClass(), {core.int32},
         "TestGeneric.ComputedValue`1<System.Int32>"},
        {IntByName::StaticClass(), keyed, ComputedValue<int32_t>::StaticClass(), {core.int32, core.string},
         "TestGeneric.KeyedValue`2<System.Int32,System.String>"},
        {FloatByMover::StaticClass(), keyed, ComputedValue<float>::StaticClass(),
         {core.single, TestGame::Mover::StaticClass()}, "TestGeneric.KeyedValue`2<System.Single,TestGame.Mover>"},
        {IValue<int32_t>::StaticClass(), value, nullptr, {core.int32}, "TestGeneric.IValue`1<System.Int32>"},
        {LevelScore::StaticClass(), nullptr, IntByName::StaticClass(), {}, "TestGeneric.LevelScore"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typeName);
        ASSERT_NE(c.klass, nullptr);
        EXPECT_EQ(RuntimeApiClassGetGenericDefinition(c.klass), c.definition);
        EXPECT_EQ(RuntimeApiClassGetParent(c.klass), c.parent);
        EXPECT_EQ(Arguments(c.klass), c.arguments);
        EXPECT_EQ(TypeName(RuntimeApiClassGetType(c.klass)), c.typeName);
        // An instance belongs to the image of its definition, even when its arguments, such as
        // int32, come from the core image.
        EXPECT_EQ(RuntimeApiClassGetImage(c.klass), m_Image);
        EXPECT_FALSE(RuntimeApiClassHasGenericParameters(c.klass));
    }
    // Cached: the same record on every later use, and the name finds the definition only.
    EXPECT_EQ(IntByName::StaticClass(), IntByName::StaticClass());
    // The two classes share a definition and the bare name "KeyedValue`2", so the name alone
    // cannot tell them apart; the arguments do.
    EXPECT_NE(IntByName::StaticClass(), FloatByMover::StaticClass());
    EXPECT_STREQ(RuntimeApiClassGetName(IntByName::StaticClass()), "KeyedValue`2");
    EXPECT_TRUE(RuntimeApiClassHasGenericParameters(keyed));
    EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiClassGetType(IntByName::StaticClass())), kTypeGenericInst);
    EXPECT_TRUE(RuntimeApiClassIsInterface(IValue<int32_t>::StaticClass()));
    EXPECT_TRUE(IsEngineTwinClass(IntByName::StaticClass()));

    // The definition names its parameters, and its base is its base's definition on them.
    std::vector<RuntimeClass*> parameters = Arguments(keyed);
    // Guards the indexing of both parameters below.
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_STREQ(RuntimeApiClassGetName(parameters[0]), "T");
    EXPECT_STREQ(RuntimeApiClassGetName(parameters[1]), "TKey");
    EXPECT_EQ(RuntimeApiClassGetGenericParameterOwner(parameters[1]), keyed);
    // The open base is ComputedValue applied to KeyedValue's own T. Its one argument must
    // therefore be the same record as parameters[0], not merely another parameter that is also
    // named T.
    RuntimeClass* openBase = RuntimeApiClassGetParent(keyed);
    ASSERT_NE(openBase, nullptr);
    EXPECT_EQ(RuntimeApiClassGetGenericDefinition(openBase), computed);
    EXPECT_EQ(Arguments(openBase), std::vector<RuntimeClass*>{parameters[0]});
    EXPECT_EQ(TypeName(RuntimeApiClassGetType(openBase)), "TestGeneric.ComputedValue`1<T>");
    // Neither class can have objects, because a type parameter still stands where a real type is
    // needed. Creation answers null.
    EXPECT_EQ(RuntimeApiObjectNew(keyed), nullptr);
    EXPECT_EQ(RuntimeApiObjectNew(openBase), nullptr);
}

// Checks fields and methods first as records, then by running them on a real object. The object is
// a LevelScore, whose class derives from the instance that the records belong to, so the calls
// also cover inherited members and an override.
TEST_F(ScriptRuntimeGenerics, MembersAreResolvedForTheArguments)
{
    struct Case
    {
        RuntimeClass* klass;
        const char* field;
        const char* typeName;
    };
    // The same field name resolves by class: "history" is a list of int32 on the instance but a
    // list of T on the definition. The lookup also climbs to the parent, which is where "value" is
    // declared.
    const Case cases[] = {
        {IntByName::StaticClass(), "key", "System.String"},
        {IntByName::StaticClass(), "hasKey", "System.Boolean"},
        {IntByName::StaticClass(), "history", "System.Collections.Generic.List`1<System.Int32>"},
        {IntByName::StaticClass(), "value", "System.Int32"}, // the base instance's field
        {FloatByMover::StaticClass(), "key", "TestGame.Mover"},
        {FloatByMover::StaticClass(), "value", "System.Single"},
        {Definition("KeyedValue`2"), "key", "TKey"},
        {Definition("KeyedValue`2"), "history", "System.Collections.Generic.List`1<T>"},
        {Definition("ComputedValue`1"), "value", "T"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(FieldTypeName(c.klass, c.field), c.typeName);
    }
    FieldRecord* key = RuntimeApiClassGetFieldFromName(IntByName::StaticClass(), "key");
    EXPECT_EQ(RuntimeApiFieldGetParent(key), IntByName::StaticClass());
    // The recorded offset has to equal the C++ layout, since access through the record and through
    // the member must reach the same memory.
    EXPECT_EQ(RuntimeApiFieldGetOffset(key), static_cast<int32_t>(offsetof(IntByName, key)));
    EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiFieldGetType(
                  RuntimeApiClassGetFieldFromName(Definition("KeyedValue`2"), "key"))),
              kTypeVar);

    // Each instance has its own invokable methods, each naming the open method it was made from.
    MethodRecord* setKey = RuntimeApiClassGetMethodFromName(IntByName::StaticClass(), "SetKey", 1);
    ASSERT_NE(setKey, nullptr);
    MethodRecord* openSetKey = RuntimeApiMethodGetGenericDefinition(setKey);
    ASSERT_NE(openSetKey, nullptr);
    EXPECT_EQ(RuntimeApiMethodGetClass(openSetKey), Definition("KeyedValue`2"));
    EXPECT_EQ(TypeName(RuntimeApiMethodGetParameterType(openSetKey, 0)), "TKey");
    EXPECT_EQ(TypeName(RuntimeApiMethodGetParameterType(setKey, 0)), "System.String");
    // Two instances with different arguments lead back to one open method, which makes it usable
    // as a common identity for SetKey.
    EXPECT_EQ(RuntimeApiMethodGetGenericDefinition(
                  RuntimeApiClassGetMethodFromName(FloatByMover::StaticClass(), "SetKey", 1)),
              openSetKey);
    EXPECT_NE(RuntimeApiClassGetMethodFromName(ComputedValue<int32_t>::StaticClass(), "Update", 0), nullptr);

    Ref<LevelScore> score = New<LevelScore>();
    Ref<System::String> name = System::String::New("bridge");
    // Reference arguments go into the array as the object pointer itself, not as the address of a
    // variable that holds it.
    void* arguments[] = {name.GetObject()};
    System::Object* exception = nullptr;
    // An exception from the invoked method would come back through the last argument, so it is
    // checked after each call.
    RuntimeApiInvokeMethod(setKey, score.Get(), arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(score->hasKey);
    EXPECT_TRUE(score->key == name);
    EXPECT_EQ(score->value, 100); // the game class's override of the base instance's virtual
    RuntimeApiInvokeMethod(RuntimeApiClassGetMethodFromName(ComputedValue<int32_t>::StaticClass(), "Refresh", 0),
                           score.Get(), nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    // Two refreshes are counted though only one was invoked by name; the value of 100 was already
    // there after SetKey.
    EXPECT_EQ(score->refreshes, 2);
    // The open method has no concrete parameter types to run with, so invoking it must report an
    // exception instead of calling into the object.
    RuntimeApiInvokeMethod(openSetKey, score.Get(), arguments, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(RuntimeApiObjectGetClass(exception), System::InvalidOperationException::StaticClass());
}

// Puts the same question to several interfaces that have to agree: the native subclass check, the
// reflection type and RefCast. A generic class matches only on equal arguments, so a score on
// int32 is no ComputedValue on float.
TEST_F(ScriptRuntimeGenerics, AssignabilityFollowsParentsAndInterfaces)
{
    Ref<LevelScore> score = New<LevelScore>();
    // Held as a plain object, so the casts below have to decide by the runtime class and not by
    // the static C++ type.
    Ref<System::Object> object(score.GetObject());
    struct Case
    {
        RuntimeClass* target;
        bool is;
    };
    const Case cases[] = {
        {IntByName::StaticClass(), true},
        {ComputedValue<int32_t>::StaticClass(), true},
        {IValue<int32_t>::StaticClass(), true},
        {TestEngine::Behaviour::StaticClass(), true},
        {ComputedValue<float>::StaticClass(), false},
        {IValue<float>::StaticClass(), false},
        {FloatByMover::StaticClass(), false},
        {Definition("KeyedValue`2"), false}, // a definition is no instance's class
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(RuntimeApiClassGetName(c.target));
        EXPECT_EQ(RuntimeApiClassIsSubclassOf(score->GetRuntimeClass(), c.target, true), c.is);
        EXPECT_EQ(System::Type::FromClass(c.target)->IsAssignableFrom(score->GetType()), c.is);
        EXPECT_EQ(System::Type::FromClass(c.target)->IsInstanceOfType(object), c.is);
    }
    EXPECT_FALSE(RefCast<IntByName>(object).IsNull());
    EXPECT_FALSE(RefCast<IValue<int32_t>>(object).IsNull());
    // Nothing has refreshed this score yet, so the value is still 0. The call also shows that the
    // reference cast to the interface reaches the object's own implementation.
    EXPECT_EQ(RefCast<IValue<int32_t>>(object)->GetValue(), 0);
    EXPECT_TRUE(RefCast<ComputedValue<float>>(object).IsNull());
    EXPECT_TRUE(RefCast<IValue<float>>(object).IsNull());
    // The interface is implemented by ComputedValue, so KeyedValue is assignable to it only
    // through its parent.
    EXPECT_TRUE(System::Type::FromClass(IValue<int32_t>::StaticClass())
                    ->IsAssignableFrom(System::Type::FromClass(IntByName::StaticClass())));
    EXPECT_TRUE(System::Type::FromClass(IntByName::StaticClass())
                    ->IsSubclassOf(System::Type::FromClass(ComputedValue<int32_t>::StaticClass())));
}

// Compares the three text forms of a generic type. The full name puts each argument in its own
// brackets along with its assembly, ToString lists the arguments without assemblies, and the plain
// name leaves them out.
TEST_F(ScriptRuntimeGenerics, ReflectionAnswersAsForTheCoreCollections)
{
    struct Case
    {
        RuntimeClass* klass;
        const char* name;
        const char* fullName;
        const char* text;
    };
    // In the last row the class is the open base of KeyedValue. It is neither a definition nor
    // closed over real types, so it has no full name, while its name and text still exist.
    const Case cases[] = {
        {IntByName::StaticClass(), "KeyedValue`2",
         "TestGeneric.KeyedValue`2[[System.Int32, mscorlib],[System.String, mscorlib]]",
         "TestGeneric.KeyedValue`2[System.Int32,System.String]"},
        {FloatByMover::StaticClass(), "KeyedValue`2",
         "TestGeneric.KeyedValue`2[[System.Single, mscorlib],[TestGame.Mover, Tests]]",
         "TestGeneric.KeyedValue`2[System.Single,TestGame.Mover]"},
        {IValue<int32_t>::StaticClass(), "IValue`1", "TestGeneric.IValue`1[[System.Int32, mscorlib]]",
         "TestGeneric.IValue`1[System.Int32]"},
        {Definition("KeyedValue`2"), "KeyedValue`2", "TestGeneric.KeyedValue`2", "TestGeneric.KeyedValue`2[T,TKey]"},
        {RuntimeApiClassGetParent(Definition("KeyedValue`2")), "ComputedValue`1", "<null>",
         "TestGeneric.ComputedValue`1[T]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Ref<System::Type> type = System::Type::FromClass(c.klass);
        EXPECT_EQ(Text(type->get_Name()), c.name);
        EXPECT_EQ(Text(type->get_FullName()), c.fullName);
        EXPECT_EQ(Text(type->ToString()), c.text);
        EXPECT_EQ(Text(type->get_Namespace()), "TestGeneric");
        EXPECT_TRUE(type->get_IsGenericType());
    }

    Ref<LevelScore> score = New<LevelScore>();
    Ref<System::Type> instanceType = System::Type::FromClass(IntByName::StaticClass());
    EXPECT_EQ(Text(score->GetType()->get_BaseType()->get_Name()), "KeyedValue`2");
    // The way back from an instance to its definition has to end at the same type that a lookup by
    // name gives.
    EXPECT_TRUE(instanceType->GetGenericTypeDefinition() == Ref<System::Type>(System::Type::FromClass(Definition("KeyedValue`2"))));
    EXPECT_FALSE(instanceType->get_IsGenericTypeDefinition());
    EXPECT_TRUE(System::Type::FromClass(Definition("KeyedValue`2"))->get_IsGenericTypeDefinition());
    Ref<System::TypeArrayOf<System::Type>> arguments = instanceType->GetGenericArguments();
    ASSERT_EQ(arguments->GetLength(), 2);
    EXPECT_EQ(Text((*arguments)[1]->get_Name()), "String");
    EXPECT_TRUE(System::Type::FromClass(Definition("KeyedValue`2"))->GetGenericArguments()->operator[](1)->get_IsGenericParameter());
    EXPECT_EQ(Text(instanceType->get_BaseType()->get_FullName()), "TestGeneric.ComputedValue`1[[System.Int32, mscorlib]]");
    // Deriving from a generic instance does not make a class generic itself.
    EXPECT_FALSE(System::Type::FromClass(LevelScore::StaticClass())->get_IsGenericType());
}

// Each instance of Singleton has its own copy of the static members. The collector must treat them
// as roots, and the liveness walk must start from them.
TEST_F(ScriptRuntimeGenerics, StaticsArePerInstanceAndRootsOfTheCollectorAndTheWalk)
{
    // Stored before anything made the instance's class: the store makes it, so the walk sees it.
    Singleton<TestGame::Roster>::Register(New<TestGame::Roster>());
    // Settings is registered twice and Roster once, so a counter shared between the instances
    // would read 3 instead of 1 and 2.
    Singleton<TestGame::Settings>::Register(New<TestGame::Settings>());
    Singleton<TestGame::Settings>::Register(New<TestGame::Settings>());
    EXPECT_EQ(Singleton<TestGame::Roster>::registrations, 1);
    EXPECT_EQ(Singleton<TestGame::Settings>::registrations, 2);
    EXPECT_NE(Singleton<TestGame::Roster>::StaticClass(), Singleton<TestGame::Settings>::StaticClass());
    FieldRecord* field = RuntimeApiClassGetFieldFromName(Singleton<TestGame::Roster>::StaticClass(), "instance");
    ASSERT_NE(field, nullptr);
    // The field record has to point at the C++ static member itself, so that native code and the
    // runtime share one storage.
    EXPECT_EQ(RuntimeApiFieldGetStaticAddress(field), static_cast<void*>(&Singleton<TestGame::Roster>::instance));
    EXPECT_EQ(TypeName(RuntimeApiFieldGetType(field)), "TestGame.Roster");
    EXPECT_NE(RuntimeApiFieldGetFlags(field) & kFieldStatic, 0u);

    // A weak handle does not keep its target alive. The roster surviving both collections is
    // therefore owed to the static field that still refers to it.
    GCHandle weak = RuntimeApiGCHandleNewWeak(Singleton<TestGame::Roster>::instance.Get().GetObject(), false);
    RuntimeApiCollect();
    RuntimeApiCollect();
    EXPECT_NE(RuntimeApiGCHandleGetTarget(weak), nullptr);

    // The callback receives objects in batches and adds up their counts. With Roster as the filter
    // class, the walk from the statics should find just the one stored above.
    int found = 0;
    LivenessState* state = RuntimeApiLivenessBegin(
        TestGame::Roster::StaticClass(), 100,
        [](System::Object**, int32_t count, void* user) { *static_cast<int*>(user) += count; }, &found, nullptr,
        nullptr);
    RuntimeApiLivenessFromStatics(state);
    RuntimeApiLivenessEnd(state);
    EXPECT_EQ(found, 1);

    // Clears the static so that this roster does not stay rooted for the rest of the process, and
    // gives the handle back.
    Singleton<TestGame::Roster>::instance = nullptr;
    RuntimeApiGCHandleFree(weak);
}

// First reads the visibility kept in the method records, then checks that lookups with binding
// flags use it together with the class that declares the member.
TEST_F(ScriptRuntimeGenerics, MethodRecordsKeepTheirVisibilityAndLookupsHonourBindingFlags)
{
    RuntimeClass* computed = ComputedValue<int32_t>::StaticClass();
    struct Access
    {
        const char* name;
        uint32_t access;
    };
    const Access accesses[] = {
        {"Refresh", kMethodPublic}, {"GetValue", kMethodPublic}, {"Recompute", kMethodFamily},
        {"ForgetRefreshes", kMethodPrivate}, {"Update", kMethodPrivate}, // a probed message
    };
    for (const Access& a : accesses)
    {
        SCOPED_TRACE(a.name);
        // The count of -1 asks by name alone, without stating how many parameters the method
        // takes.
        MethodRecord* method = RuntimeApiClassGetMethodFromName(computed, a.name, -1);
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(RuntimeApiMethodGetFlags(method) & kMethodAccessMask, a.access);
        // The open method has the same visibility.
        EXPECT_EQ(RuntimeApiMethodGetFlags(RuntimeApiMethodGetGenericDefinition(method)) & kMethodAccessMask, a.access);
    }
    // Mover's Update is public while ComputedValue's is private, so the recorded visibility
    // follows the class and is not fixed by the message name.
    EXPECT_EQ(RuntimeApiMethodGetFlags(RuntimeApiClassGetMethodFromName(TestGame::Mover::StaticClass(), "Update", 0)) &
                  kMethodAccessMask,
              kMethodPublic);

    // A lookup needs a visibility flag as well as an instance or static flag. The rows that leave
    // one kind out, such as kBindingPublic alone, find nothing.
    constexpr uint32_t kPublic = kBindingPublic | kBindingInstance;
    constexpr uint32_t kNonPublic = kBindingNonPublic | kBindingInstance;
    struct Lookup
    {
        RuntimeClass* klass;
        const char* name;
        uint32_t flags;
        RuntimeClass* owner; // of the method found; null for none
    };
    RuntimeClass* keyed = IntByName::StaticClass();
    // The rows for keyed show what is inherited: public and protected methods are found on the
    // parent, private ones are not, and kBindingDeclaredOnly stops the climb. Static methods
    // follow a stricter rule, so FastMover finds Mover's Twice only with kBindingFlattenHierarchy.
    const Lookup lookups[] = {
        {computed, "Refresh", kPublic, computed},
        {computed, "Refresh", kNonPublic, nullptr},
        {computed, "ForgetRefreshes", kPublic, nullptr},
        {computed, "ForgetRefreshes", kNonPublic, computed},
        {computed, "Refresh", kBindingPublic, nullptr}, // neither instance nor static
        {computed, "Refresh", kBindingPublic | kBindingStatic, nullptr},
        {keyed, "Refresh", kPublic, computed},                         // through the base
        {keyed, "Refresh", kPublic | kBindingDeclaredOnly, nullptr},
        {keyed, "Recompute", kNonPublic, computed},                    // a base's protected method
        {keyed, "ForgetRefreshes", kNonPublic, nullptr},               // a base's private one stays its own
        {TestGame::Mover::StaticClass(), "Twice", kBindingPublic | kBindingStatic, TestGame::Mover::StaticClass()},
        {TestGame::FastMover::StaticClass(), "Twice", kBindingPublic | kBindingStatic, nullptr},
        {TestGame::FastMover::StaticClass(), "Twice", kBindingPublic | kBindingStatic | kBindingFlattenHierarchy,
         TestGame::Mover::StaticClass()},
    };
    for (const Lookup& l : lookups)
    {
        // Several rows share class and name and differ only in the flags, so the trace carries the
        // number too.
        SCOPED_TRACE(std::string(RuntimeApiClassGetName(l.klass)) + "." + l.name + " " + std::to_string(l.flags));
        MethodRecord* method = RuntimeApiClassGetMethodWithBindingFlags(l.klass, l.name, -1, l.flags);
        EXPECT_EQ(method != nullptr ? RuntimeApiMethodGetClass(method) : nullptr, l.owner);
    }
    // Fields follow the same rules as methods: the visibility has to match, and a base's public
    // field is found unless the lookup is limited to declared members.
    EXPECT_EQ(RuntimeApiClassGetFieldWithBindingFlags(TestGame::Mover::StaticClass(), "m_Hidden", kPublic), nullptr);
    EXPECT_NE(RuntimeApiClassGetFieldWithBindingFlags(TestGame::Mover::StaticClass(), "m_Hidden", kNonPublic), nullptr);
    EXPECT_NE(RuntimeApiClassGetFieldWithBindingFlags(keyed, "value", kPublic), nullptr);
    EXPECT_EQ(RuntimeApiClassGetFieldWithBindingFlags(keyed, "value", kPublic | kBindingDeclaredOnly), nullptr);
}

TEST_F(ScriptRuntimeGenerics, LaterLookupsOfAnInstanceAllocateNothing)
{
    using Fresh = KeyedValue<uint8_t, Ref<TestGame::Outer>>;
    // This use also makes the parent instance, ComputedValue on uint8_t, which the loop asks for
    // as well. Without it the first pass would allocate and the two readings would differ.
    RuntimeClass* first = Fresh::StaticClass(); // first use: the records are made
    RuntimeClass* later = nullptr;
    bool is = false;
    // The records are native memory: nothing more is taken from the native heap once they exist.
    const size_t before = mallinfo2().uordblks;
    // The figure counts bytes in use, so a block kept by any of the 1000 passes would raise it.
    // The loop only stores its results, and the checks wait until after the second reading because
    // they may allocate themselves.
    for (int i = 0; i < 1000; ++i)
    {
        later = Fresh::StaticClass();
        is = RuntimeApiClassIsSubclassOf(later, ComputedValue<uint8_t>::StaticClass(), true);
    }
    const size_t after = mallinfo2().uordblks;
    EXPECT_EQ(after, before);
    EXPECT_EQ(first, later);
    EXPECT_TRUE(is);
}

// Lets four threads ask for a new instance at the same moment. All must get one record, and none
// may see it before its parent and methods are filled in.
TEST_F(ScriptRuntimeGenerics, ThreadsMeetingAnInstanceFirstSeeItWhole)
{
    using Fresh = KeyedValue<int16_t, Ref<TestGame::Settings>>;
    constexpr int kThreads = 4;
    RuntimeClass* seen[kThreads] = {};
    size_t methods[kThreads] = {};
    // Releases the threads together once all four have arrived. Attaching comes before it, so that
    // its cost does not spread out the first use of the class.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            RuntimeThread* thread = RuntimeApiThreadAttach(RuntimeApiGetDomain());
            start.arrive_and_wait();
            // Each thread writes only its own slot, and the slots are read after the joins, so the
            // arrays need no lock.
            seen[i] = Fresh::StaticClass();
            std::vector<MethodRecord*> own;
            RuntimeApiClassGetMethods(seen[i], own);
            methods[i] = own.size();
            RuntimeApiThreadDetach(thread);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
    {
        EXPECT_EQ(seen[i], seen[0]);
        // A count of 0 would mean that a thread received the class before its methods were added.
        EXPECT_EQ(methods[i], 1u); // SetKey
        EXPECT_EQ(RuntimeApiClassGetParent(seen[i]), ComputedValue<int16_t>::StaticClass());
    }
}

TEST_F(ScriptRuntimeGenerics, UnregisteredDefinitionsMakeNoInstances)
{
    // Used before its definition is registered: no class, so New raises instead of building an
    // object without one; a definition over an unregistered base is refused with the message.
    EXPECT_EQ(Unlisted<int32_t>::StaticClass(), nullptr);
    EXPECT_THROW(New<Unlisted<int32_t>>(), ManagedException);
    s_Reports.clear();
    // The handler is replaced only around the registration and put back before the checks, so that
    // later reports go where they went before.
    const ReportHandler previous = SetReportHandler(&KeepReport);
    RuntimeClass* orphan = RegisterGenericClass<Orphan>(m_Image);
    SetReportHandler(previous);
    EXPECT_EQ(orphan, nullptr);
    EXPECT_EQ(s_Reports, "Script class 'Orphan' not registered: its base class is not registered yet\n");
    // The refusal must leave nothing behind: no instance can be made and the name is not found in
    // the image.
    EXPECT_EQ(Orphan<int32_t>::StaticClass(), nullptr);
    EXPECT_EQ(RuntimeApiFindClass(m_Image, "TestGeneric", "Orphan`1"), nullptr);
}
} // namespace generic_class_tests
