#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace Mirel::ScriptRuntime;

namespace
{
std::string TypeName(RuntimeType* type)
{
    char* name = RuntimeApiTypeGetName(type);
    std::string result = name;
    std::free(name);
    return result;
}

class ScriptRuntimeMetadata : public testing::Test
{
protected:
    void SetUp() override { m_Image = TestGame::OpenTestAssembly(); }
    AssemblyImage* m_Image = nullptr;
};
} // namespace

TEST_F(ScriptRuntimeMetadata, ClassesCarryNamesImagesParentsAndNesting)
{
    ASSERT_NE(m_Image, nullptr);
    RuntimeClass* mover = RuntimeApiFindClass(m_Image, "TestGame", "Mover");
    ASSERT_EQ(mover, TestGame::Mover::StaticClass());
    EXPECT_STREQ(RuntimeApiClassGetAssemblyName(mover), "Tests.dll");
    EXPECT_EQ(RuntimeApiClassGetParent(mover), TestEngine::Behaviour::StaticClass());
    // The twin layout class is not a managed class of its own.
    EXPECT_EQ(RuntimeApiClassGetParent(TestEngine::Object::StaticClass()), System::Object::StaticClass());
    EXPECT_TRUE(mover->isEngineTwin);
    EXPECT_TRUE(RuntimeApiClassIsSubclassOf(TestGame::FastMover::StaticClass(), TestEngine::Object::StaticClass(), false));
    EXPECT_FALSE(RuntimeApiClassIsSubclassOf(TestEngine::Object::StaticClass(), mover, true));
    EXPECT_EQ(RuntimeApiClassGetFlags(TestGame::FastMover::StaticClass()) & kTypeSealed, kTypeSealed);

    RuntimeClass* inner = TestGame::Outer::Inner::StaticClass();
    EXPECT_EQ(RuntimeApiClassGetDeclaringClass(inner), TestGame::Outer::StaticClass());
    EXPECT_EQ(RuntimeApiFindClass(m_Image, "", "Inner"), nullptr); // nested classes are not top-level
    EXPECT_EQ(TypeName(RuntimeApiClassGetType(inner)), "TestGame.Outer/Inner");

    AssemblyImage* core = RuntimeApiGetCoreImage();
    EXPECT_STREQ(RuntimeApiImageGetName(core), "mscorlib.dll");
    EXPECT_NE(RuntimeApiFindClass(core, "System", "NullReferenceException"), nullptr);
    EXPECT_NE(RuntimeApiFindClass(core, "System.Security", "SecurityException"), nullptr);
    AssemblyImage* engine = RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "MirelEngine.dll");
    EXPECT_NE(RuntimeApiFindClass(engine, "MirelEngine", "MirelException"), nullptr);
    EXPECT_EQ(RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "Missing.dll"), nullptr);
}

TEST_F(ScriptRuntimeMetadata, FieldsComeBackInDeclarationOrderWithFlagsAndOffsets)
{
    struct Expected
    {
        const char* name;
        uint32_t flags;
        int32_t code;
        const char* typeName;
    };
    const Expected expected[] = {
        {"m_Speed", kFieldPublic, kTypeR4, "System.Single"},
        {"m_Hidden", kFieldPrivate, kTypeI4, "System.Int32"},
        {"m_Next", kFieldPublic | kFieldNotSerialized, kTypeClass, "TestGame.Mover"},
        {"m_Offset", kFieldPublic, kTypeValueType, "TestEngine.Vector3"},
        {"m_Mode", kFieldPublic, kTypeValueType, "TestEngine.Mode"},
        {"m_Label", kFieldPublic, kTypeString, "System.String"},
        {"m_Samples", kFieldPublic, kTypeSZArray, "System.Single[]"},
        {"m_Ids", kFieldPublic, kTypeGenericInst, "System.Collections.Generic.List`1<System.Int32>"},
        {"s_Last", kFieldPublic | kFieldStatic, kTypeClass, "TestGame.Mover"},
    };
    std::vector<FieldRecord*> fields;
    RuntimeApiClassGetFields(TestGame::Mover::StaticClass(), fields);
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(RuntimeApiFieldGetName(fields[i]), expected[i].name);
        EXPECT_EQ(RuntimeApiFieldGetFlags(fields[i]), expected[i].flags);
        EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiFieldGetType(fields[i])), expected[i].code);
        EXPECT_EQ(TypeName(RuntimeApiFieldGetType(fields[i])), expected[i].typeName);
        EXPECT_EQ(RuntimeApiFieldGetParent(fields[i]), TestGame::Mover::StaticClass());
    }
    EXPECT_TRUE(RuntimeApiFieldHasAttribute(fields[1], TestEngine::SerializeField::StaticClass()));
    EXPECT_FALSE(RuntimeApiFieldHasAttribute(fields[0], TestEngine::SerializeField::StaticClass()));
    EXPECT_EQ(RuntimeApiFieldGetOffset(fields[0]), static_cast<int32_t>(offsetof(TestGame::Mover, m_Speed)));
    EXPECT_EQ(RuntimeApiFieldGetOffset(fields[8]), -1);
    EXPECT_EQ(RuntimeApiFieldGetStaticAddress(fields[8]), &TestGame::Mover::s_Last);

    // Twins: instance id at 16, native pointer at 24; value-type field offsets count the header.
    EXPECT_EQ(offsetof(TestGame::Mover, m_InstanceID), 16u);
    EXPECT_EQ(offsetof(TestGame::Mover, m_CachedPtr), 24u);
    FieldRecord* y = RuntimeApiClassGetFieldFromName(TestEngine::Vector3::StaticClass(), "y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(RuntimeApiFieldGetOffset(y), 20);
    EXPECT_EQ(RuntimeApiClassGetFieldFromName(TestGame::FastMover::StaticClass(), "m_Speed"), fields[0]);

    RuntimeClass* mode = ResolveClass<TestEngine::Mode>();
    EXPECT_TRUE(RuntimeApiClassIsEnum(mode));
    EXPECT_TRUE(RuntimeApiClassIsValueType(mode));
    EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiClassGetEnumBaseType(mode)), kTypeI4);
    EXPECT_EQ(RuntimeApiClassGetElementSize(TestEngine::Vector3::StaticClass()), 12);
    EXPECT_FALSE(TestEngine::Vector3::StaticClass()->hasReferences);
}


TEST_F(ScriptRuntimeMetadata, MethodsAreDeclaredOrProbedInTheirOwnClassOnly)
{
    RuntimeClass* mover = TestGame::Mover::StaticClass();
    MethodRecord* update = RuntimeApiClassGetMethodFromName(mover, "Update", 0);
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(RuntimeApiMethodIsInstance(update));
    EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiMethodGetReturnType(update)), kTypeVoid);

    MethodRecord* collision = RuntimeApiClassGetMethodFromName(mover, "OnCollisionEnter", 1);
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(RuntimeApiTypeGetClass(RuntimeApiMethodGetParameterType(collision, 0)), TestEngine::Object::StaticClass());
    EXPECT_EQ(RuntimeApiMethodGetParameterType(collision, 1), nullptr);

    MethodRecord* rename = RuntimeApiClassGetMethodFromName(mover, "Rename", -1);
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(TypeName(RuntimeApiMethodGetParameterType(rename, 1)), "System.Int32&");
    MethodRecord* twice = RuntimeApiClassGetMethodFromName(mover, "Twice", 1);
    ASSERT_NE(twice, nullptr);
    EXPECT_FALSE(RuntimeApiMethodIsInstance(twice));

    // Messages the class does not declare are not there; inherited ones belong to the base.
    EXPECT_EQ(RuntimeApiClassGetMethodFromName(mover, "FixedUpdate", -1), nullptr);
    EXPECT_EQ(RuntimeApiClassGetMethodFromName(TestGame::FastMover::StaticClass(), "Update", -1), nullptr);
}

TEST_F(ScriptRuntimeMetadata, GenericListAndArrayClassesHaveTheExpectedShape)
{
    using IntList = System::Collections::Generic::List<int32_t>;
    RuntimeClass* list = IntList::StaticClass();
    EXPECT_STREQ(RuntimeApiClassGetName(list), "List`1");
    EXPECT_EQ(RuntimeApiClassGetImage(list), RuntimeApiGetCoreImage());
    EXPECT_TRUE(RuntimeApiClassIsGeneric(list));
    EXPECT_FALSE(RuntimeApiClassHasGenericParameters(list));
    std::vector<FieldRecord*> fields;
    RuntimeApiClassGetFields(list, fields);
    ASSERT_GE(fields.size(), 3u);
    EXPECT_STREQ(RuntimeApiFieldGetName(fields[1]), "_items");
    EXPECT_EQ(RuntimeApiFieldGetOffset(fields[1]), 16);
    EXPECT_EQ(RuntimeApiFieldGetOffset(fields[2]), 24);
    RuntimeType* items = RuntimeApiFieldGetType(fields[1]);
    EXPECT_EQ(RuntimeApiTypeGetCode(items), kTypeSZArray);
    EXPECT_EQ(RuntimeApiTypeGetClass(items)->elementClass, GetCoreClasses().int32);

    RuntimeClass* grid = RuntimeApiClassGetArrayClass(TestEngine::Vector3::StaticClass(), 2);
    EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiClassGetType(grid)), kTypeArray);
    EXPECT_EQ(TypeName(RuntimeApiClassGetType(grid)), "TestEngine.Vector3[,]");
    EXPECT_EQ(RuntimeApiClassGetArrayClass(TestEngine::Vector3::StaticClass(), 2), grid);

    System::Object* type = RuntimeApiClassGetTypeObject(TestGame::Mover::StaticClass());
    EXPECT_EQ(RuntimeApiClassGetTypeObject(TestGame::Mover::StaticClass()), type);
    EXPECT_EQ(RuntimeApiClassFromTypeObject(type), TestGame::Mover::StaticClass());
}

TEST_F(ScriptRuntimeMetadata, Utf8RoundTripsThroughUtf16)
{
    const char* text = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x9A\x97"; // "Grüße 🚗"
    System::String* string = RuntimeApiStringNew(text);
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(RuntimeApiStringLength(string), 8); // the car is a surrogate pair
    EXPECT_EQ(RuntimeApiStringChars(string)[6], 0xD83D);
    EXPECT_EQ(string->ToUTF8(), std::string(text));
    EXPECT_EQ(ToUTF8(nullptr), "");

    struct Case
    {
        std::string input;
        std::u16string units;
    };
    const Case cases[] = {
        {"", u""},
        {"\xFF", u"\uFFFD"},                 // not a lead byte
        {"\xC3", u"\uFFFD"},                 // truncated
        {"\xC0\xAF", u"\uFFFD"},             // overlong
        {"\xED\xA0\x80", u"\uFFFD"},         // an encoded surrogate
        {"a\xE2\x82\xAC" "b", u"a\u20ACb"},
    };
    for (const Case& c : cases)
    {
        System::String* s = RuntimeApiStringNewWithLength(c.input.data(), c.input.size());
        EXPECT_EQ(std::u16string(RuntimeApiStringChars(s), RuntimeApiStringLength(s)), c.units) << c.input;
    }
    const char16_t lone[] = {u'x', 0xD800};
    EXPECT_EQ(System::String::NewUTF16(lone, 2)->ToUTF8(), "x\xEF\xBF\xBD");
}
