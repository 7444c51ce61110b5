#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"

#include <gtest/gtest.h>

#include <string>

using namespace Mirel::ScriptRuntime;

namespace
{
class ScriptRuntimeReflection : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

std::string Text(const Ref<System::String>& string)
{
    return string.IsNull() ? "<null>" : string->ToUTF8();
}

using TypeArrayOfType = System::TypeArrayOf<System::Type>;
using TypeArrayOfString = System::TypeArrayOf<System::String>;

Ref<System::Type> TypeOfClass(RuntimeClass* klass)
{
    return System::Type::FromClass(klass);
}
} // namespace

TEST_F(ScriptRuntimeReflection, TypeNamesFollowTheReflectionForms)
{
    using IntList = System::Collections::Generic::List<int32_t>;
    const CoreClasses& core = GetCoreClasses();
    struct Case
    {
        RuntimeClass* klass;
        const char* name;
        const char* fullName;
        const char* nameSpace;
        const char* display;
    };
    const Case cases[] = {
        {core.int32, "Int32", "System.Int32", "System", "System.Int32"},
        {TestGame::Mover::StaticClass(), "Mover", "TestGame.Mover", "TestGame", "TestGame.Mover"},
        {TestGame::Outer::Inner::StaticClass(), "Inner", "TestGame.Outer+Inner", "TestGame", "TestGame.Outer+Inner"},
        {RuntimeApiClassGetArrayClass(core.single, 1), "Single[]", "System.Single[]", "System", "System.Single[]"},
        {RuntimeApiClassGetArrayClass(TestEngine::Vector3::StaticClass(), 2), "Vector3[,]", "TestEngine.Vector3[,]",
         "TestEngine", "TestEngine.Vector3[,]"},
        {IntList::StaticClass(), "List`1", "System.Collections.Generic.List`1[[System.Int32, mscorlib]]",
         "System.Collections.Generic", "System.Collections.Generic.List`1[System.Int32]"},
        {System::Collections::Generic::List<Ref<TestGame::Mover>>::StaticClass(), "List`1",
         "System.Collections.Generic.List`1[[TestGame.Mover, Tests]]", "System.Collections.Generic",
         "System.Collections.Generic.List`1[TestGame.Mover]"},
        {core.listDefinition, "List`1", "System.Collections.Generic.List`1", "System.Collections.Generic",
         "System.Collections.Generic.List`1[T]"},
        {core.listDefinition->genericParameters[0], "T", "<null>", "System.Collections.Generic", "T"},
    };
    for (const Case& c : cases)
    {
        Ref<System::Type> type = TypeOfClass(c.klass);
        SCOPED_TRACE(c.fullName);
        EXPECT_EQ(Text(type->get_Name()), c.name);
        EXPECT_EQ(Text(type->get_FullName()), c.fullName);
        EXPECT_EQ(Text(type->get_Namespace()), c.nameSpace);
        EXPECT_EQ(Text(type->ToString()), c.display);
    }
    EXPECT_EQ(Text(TypeOf<TestGame::Mover>()->get_AssemblyQualifiedName()), "TestGame.Mover, Tests");

    // The names are managed methods too.
    MethodRecord* fullName = RuntimeApiClassGetMethodFromName(System::Type::StaticClass(), "get_FullName", 0);
    ASSERT_NE(fullName, nullptr);
    System::Object* result = RuntimeApiInvokeMethod(fullName, TypeOf<TestEngine::Vector3>().Get(), nullptr, nullptr);
    EXPECT_EQ(ToUTF8(static_cast<System::String*>(result)), "TestEngine.Vector3");
}

TEST_F(ScriptRuntimeReflection, TypesAreOnePerClassAndAnswerWhatTheyAre)
{
    using IntList = System::Collections::Generic::List<int32_t>;
    const CoreClasses& core = GetCoreClasses();
    Ref<TestGame::Mover> mover = New<TestGame::Mover>();
    Ref<System::Type> moverType = TypeOf<TestGame::Mover>();
    EXPECT_EQ(moverType.GetObject(), mover->GetType());
    EXPECT_EQ(moverType.GetObject(), RuntimeApiClassGetTypeObject(TestGame::Mover::StaticClass()));
    EXPECT_TRUE(moverType == Ref<System::Type>(New<TestGame::Mover>()->GetType()));
    EXPECT_FALSE(moverType == TypeOf<TestGame::FastMover>());
    EXPECT_EQ(RuntimeApiClassFromTypeObject(TypeOf<int32_t>().Get()), core.int32);

    EXPECT_TRUE(TypeOf<TestGame::FastMover>()->get_BaseType() == moverType);
    EXPECT_TRUE(TypeOf<System::Object>()->get_BaseType().IsNull());
    EXPECT_TRUE(TypeOf<System::Collections::IEnumerator>()->get_BaseType().IsNull());
    EXPECT_TRUE(TypeOf<int32_t>()->get_BaseType() == TypeOfClass(core.valueType));
    EXPECT_TRUE(TypeOf<TestEngine::Mode>()->get_BaseType() == TypeOfClass(core.enumClass));
    EXPECT_TRUE(TypeOf<Ref<ManagedArray<float>>>()->get_BaseType() == TypeOfClass(core.array));

    struct Traits
    {
        Ref<System::Type> type;
        bool valueType, isEnum, isArray, isClass, isInterface, primitive, generic, definition;
    };
    const Traits traits[] = {
        {TypeOf<int32_t>(), true, false, false, false, false, true, false, false},
        {TypeOf<TestEngine::Vector3>(), true, false, false, false, false, false, false, false},
        {TypeOf<TestEngine::Mode>(), true, true, false, false, false, false, false, false},
        {TypeOf<TestGame::Mover>(), false, false, false, true, false, false, false, false},
        {TypeOf<System::Collections::IList>(), false, false, false, false, true, false, false, false},
        {TypeOf<Ref<ManagedArray<float>>>(), false, false, true, true, false, false, false, false},
        {TypeOf<IntList>(), false, false, false, true, false, false, true, false},
        {TypeOfClass(core.listDefinition), false, false, false, true, false, false, true, true},
        {TypeOfClass(core.listDefinition->genericParameters[0]), false, false, false, false, false, false, false, false},
    };
    for (const Traits& t : traits)
    {
        SCOPED_TRACE(Text(t.type->ToString()));
        EXPECT_EQ(t.type->get_IsValueType(), t.valueType);
        EXPECT_EQ(t.type->get_IsEnum(), t.isEnum);
        EXPECT_EQ(t.type->get_IsArray(), t.isArray);
        EXPECT_EQ(t.type->get_IsClass(), t.isClass);
        EXPECT_EQ(t.type->get_IsInterface(), t.isInterface);
        EXPECT_EQ(t.type->get_IsPrimitive(), t.primitive);
        EXPECT_EQ(t.type->get_IsGenericType(), t.generic);
        EXPECT_EQ(t.type->get_IsGenericTypeDefinition(), t.definition);
    }
    EXPECT_TRUE(TypeOfClass(core.listDefinition->genericParameters[0])->get_IsGenericParameter());
    EXPECT_TRUE(TypeOf<TestGame::FastMover>()->get_IsSealed());

    // Element types, ranks and generic arguments.
    Ref<System::Type> grid = TypeOfClass(RuntimeApiClassGetArrayClass(TestEngine::Vector3::StaticClass(), 2));
    EXPECT_TRUE(grid->GetElementType() == TypeOf<TestEngine::Vector3>());
    EXPECT_EQ(grid->GetArrayRank(), 2);
    EXPECT_TRUE(moverType->GetElementType().IsNull());
    EXPECT_THROW(moverType->GetArrayRank(), ManagedException);
    using Map = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<TestGame::Mover>>;
    Ref<TypeArrayOfType> arguments = TypeOf<Map>()->GetGenericArguments();
    ASSERT_EQ(arguments->GetLength(), 2);
    EXPECT_TRUE((*arguments)[0] == TypeOf<System::String>());
    EXPECT_TRUE((*arguments)[1] == moverType);
    EXPECT_TRUE(TypeOf<Map>()->GetGenericTypeDefinition() == TypeOfClass(core.dictionaryDefinition));
    Ref<TypeArrayOfType> parameters = TypeOfClass(core.dictionaryDefinition)->GetGenericArguments();
    ASSERT_EQ(parameters->GetLength(), 2);
    EXPECT_EQ(Text((*parameters)[0]->get_Name()), "TKey");
    EXPECT_EQ(moverType->GetGenericArguments()->GetLength(), 0);
    EXPECT_THROW(moverType->GetGenericTypeDefinition(), ManagedException);

    // Relations: strict subclassing, assignability including interfaces, instance tests.
    Ref<System::Type> behaviour = TypeOf<TestEngine::Behaviour>();
    Ref<System::Type> enumerator = TypeOf<System::Collections::IEnumerator>();
    EXPECT_TRUE(TypeOf<TestGame::FastMover>()->IsSubclassOf(behaviour));
    EXPECT_FALSE(behaviour->IsSubclassOf(behaviour));
    EXPECT_FALSE(TypeOf<TestGame::Counter>()->IsSubclassOf(enumerator));
    EXPECT_TRUE(enumerator->IsAssignableFrom(TypeOf<TestGame::Counter>()));
    EXPECT_TRUE(behaviour->IsAssignableFrom(behaviour));
    EXPECT_FALSE(moverType->IsAssignableFrom(behaviour));
    EXPECT_FALSE(moverType->IsAssignableFrom(nullptr));
    EXPECT_TRUE(TypeOf<System::Object>()->IsAssignableFrom(TypeOf<int32_t>()));
    EXPECT_TRUE(behaviour->IsInstanceOfType(Ref<System::Object>(mover.Get())));
    EXPECT_FALSE(behaviour->IsInstanceOfType(nullptr));
}

TEST_F(ScriptRuntimeReflection, EnumMethodsConvertBetweenNamesAndValues)
{
    Ref<System::Type> gear = TypeOf<TestEngine::Gear>();
    Ref<TypeArrayOfString> names = gear->GetEnumNames();
    ASSERT_EQ(names->GetLength(), 5);
    EXPECT_EQ(Text((*names)[4]), "Overdrive");
    EXPECT_TRUE(gear->GetEnumUnderlyingType() == TypeOf<int64_t>());
    EXPECT_THROW(TypeOf<TestGame::Mover>()->GetEnumUnderlyingType(), ManagedException);

    // The static methods of System.Enum, called by name as scripts do.
    RuntimeClass* enumClass = GetCoreClasses().enumClass;
    auto call = [&](const char* name, std::initializer_list<void*> arguments) {
        std::vector<void*> block(arguments);
        System::Object* exception = nullptr;
        System::Object* result = RuntimeApiInvokeMethod(
            RuntimeApiClassGetMethodFromName(enumClass, name, static_cast<int32_t>(block.size())), nullptr,
            block.data(), &exception);
        return std::make_pair(result, exception);
    };
    auto [reverse, noException] = call("GetName", {gear.Get(), Box(TestEngine::Gear::Reverse).Get()});
    EXPECT_EQ(noException, nullptr);
    EXPECT_EQ(ToUTF8(static_cast<System::String*>(reverse)), "Reverse");
    EXPECT_EQ(call("GetName", {gear.Get(), Box(int64_t{5}).Get()}).first, nullptr); // no name has 5
    EXPECT_EQ(ToUTF8(static_cast<System::String*>(call("GetName", {gear.Get(), Box(1).Get()}).first)), "Drive");
    EXPECT_NE(call("GetName", {gear.Get(), Box(1.0f).Get()}).second, nullptr); // not an integer
    EXPECT_NE(call("GetName", {TypeOf<TestGame::Mover>().Get(), Box(1).Get()}).second, nullptr); // not an enum

    struct Case
    {
        const char* text;
        bool found;
        int64_t value;
    };
    const Case parses[] = {
        {"Overdrive", true, int64_t{1} << 40}, {"  Neutral ", true, 0}, {"-1", true, -1},
        {"12", true, 12}, {"drive", false, 0}, {"", false, 0}, {"1x", false, 0},
    };
    for (const Case& c : parses)
    {
        auto [boxed, exception] = call("Parse", {gear.Get(), System::String::New(c.text)});
        EXPECT_EQ(exception == nullptr, c.found) << c.text;
        if (c.found)
        {
            ASSERT_EQ(RuntimeApiObjectGetClass(boxed), gear->GetRuntimeClassOfType());
            EXPECT_EQ(static_cast<int64_t>(Unbox<TestEngine::Gear>(Ref<System::Object>(boxed))), c.value) << c.text;
        }
        else
        {
            ASSERT_NE(exception, nullptr);
            EXPECT_EQ(RuntimeApiObjectGetClass(exception), System::ArgumentException::StaticClass()) << c.text;
        }
    }
    auto isDefined = [&](System::Object* value) {
        return *static_cast<bool*>(RuntimeApiObjectUnbox(call("IsDefined", {gear.Get(), value}).first));
    };
    EXPECT_TRUE(isDefined(System::String::New("Forward")));
    EXPECT_FALSE(isDefined(System::String::New("Sideways")));
    EXPECT_TRUE(isDefined(Box(TestEngine::Gear::Overdrive).Get()));
    EXPECT_FALSE(isDefined(Box(int64_t{2}).Get()));

    Ref<System::Type> layer = TypeOf<TestEngine::Layer>();
    auto [top, topException] = call("Parse", {layer.Get(), System::String::New("Top")});
    ASSERT_EQ(topException, nullptr);
    EXPECT_EQ(Unbox<TestEngine::Layer>(Ref<System::Object>(top)), TestEngine::Layer::Top);
    EXPECT_EQ(ToUTF8(static_cast<System::String*>(call("GetName", {layer.Get(), top}).first)), "Top");
}
