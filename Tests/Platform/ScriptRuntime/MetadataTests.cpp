/*
 * Checks the script runtime's metadata queries against classes written in C++ for the tests, and
 * the cast helper that remembers its answers. The tests built on the fixture open the test
 * assembly first, then reach classes by name or through StaticClass and ResolveClass, and follow
 * the records from there to fields, methods, types, arrays and generic definitions. Records are
 * compared by address, because a class, field or method is expected to have one record however it
 * is reached. Two parts go beyond plain queries: one has several threads ask for a class at the
 * same moment, and one replays casts in a mixed order against dynamic_cast.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <memory>
#include <thread>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace Mirel::ScriptRuntime;

namespace
{
// The name comes back in a malloc-style buffer that the caller owns, so it is copied into a
// std::string before std::free releases it. Tests that called RuntimeApiTypeGetName directly would
// have to free the result themselves.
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
    // Runs before each test of the fixture, so the test classes can be looked up whichever test is
    // run alone or first.
    void SetUp() override { m_Image = TestGame::OpenTestAssembly(); }
    // Stays null when the assembly cannot be opened. The fixture does not release it.
    AssemblyImage* m_Image = nullptr;
};
} // namespace

TEST_F(ScriptRuntimeMetadata, ClassesCarryNamesImagesParentsAndNesting)
{
    ASSERT_NE(m_Image, nullptr);
    RuntimeClass* mover = RuntimeApiFindClass(m_Image, "TestGame", "Mover");
    // The lookup by name and the C++ accessor must end at the same record; the pointer comparisons
    // in the other tests depend on this.
    ASSERT_EQ(mover, TestGame::Mover::StaticClass());
    EXPECT_STREQ(RuntimeApiClassGetAssemblyName(mover), "Tests.dll");
    EXPECT_EQ(RuntimeApiClassGetParent(mover), TestEngine::Behaviour::StaticClass());
    // The twin layout class is not a managed class of its own.
    EXPECT_EQ(RuntimeApiClassGetParent(TestEngine::Object::StaticClass()), System::Object::StaticClass());
    EXPECT_TRUE(mover->isEngineTwin);
    EXPECT_TRUE(RuntimeApiClassIsSubclassOf(TestGame::FastMover::StaticClass(), TestEngine::Object::StaticClass(), false));
    EXPECT_FALSE(RuntimeApiClassIsSubclassOf(TestEngine::Object::StaticClass(), mover, true));
    // Masked, because the word also carries visibility: FastMover's full value is 0x101, public
    // 0x1 plus sealed 0x100.
    EXPECT_EQ(RuntimeApiClassGetFlags(TestGame::FastMover::StaticClass()) & kTypeSealed, kTypeSealed);

    RuntimeClass* inner = TestGame::Outer::Inner::StaticClass();
    EXPECT_EQ(RuntimeApiClassGetDeclaringClass(inner), TestGame::Outer::StaticClass());
    EXPECT_EQ(RuntimeApiFindClass(m_Image, "", "Inner"), nullptr); // nested classes are not top-level
    // A nested type is written with its outer class's namespace and a slash, the same path form
    // that RuntimeApiFindClass accepts as "Outer/Inner".
    EXPECT_EQ(TypeName(RuntimeApiClassGetType(inner)), "TestGame.Outer/Inner");

    AssemblyImage* core = RuntimeApiGetCoreImage();
    EXPECT_STREQ(RuntimeApiImageGetName(core), "mscorlib.dll");
    EXPECT_NE(RuntimeApiFindClass(core, "System", "NullReferenceException"), nullptr);
    EXPECT_NE(RuntimeApiFindClass(core, "System.Security", "SecurityException"), nullptr);
    // A name is found only under its own namespace, however the two split the dotted whole.
    EXPECT_EQ(RuntimeApiFindClass(core, "System", "Security.SecurityException"), nullptr);
    EXPECT_EQ(RuntimeApiFindClass(core, "System.Security.SecurityException", ""), nullptr);
    EXPECT_EQ(RuntimeApiFindClass(m_Image, "Other", "Mover"), nullptr);
    // A null namespace is not a wildcard: Mover lives in "TestGame", so it is not found this way.
    EXPECT_EQ(RuntimeApiFindClass(m_Image, nullptr, "Mover"), nullptr);
    AssemblyImage* engine = RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "MirelEngine.dll");
    EXPECT_NE(RuntimeApiFindClass(engine, "MirelEngine", "MirelException"), nullptr);
    // A missing assembly is reported as null, so callers have to check before they search the
    // image.
    EXPECT_EQ(RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "Missing.dll"), nullptr);
}

TEST_F(ScriptRuntimeMetadata, FieldsComeBackInDeclarationOrderWithFlagsAndOffsets)
{
    // One expected field. The type is checked both by its element code and by its full name, since
    // several fields share a code: m_Offset and m_Mode are both kTypeValueType.
    struct Expected
    {
        const char* name;
        uint32_t flags;
        int32_t code;
        const char* typeName;
    };
    // Row order is part of the check, because rows are matched to the reported fields by index.
    // The lines after the loop also pick fields 0, 1 and 8 by position, so inserting a row means
    // updating those indexes.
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
    // Has to stop the test on a mismatch, since the loop indexes expected by the number of fields
    // returned.
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i)
    {
        // Adds the field's name to any failure in this pass; otherwise the message would only show
        // the loop's expressions.
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(RuntimeApiFieldGetName(fields[i]), expected[i].name);
        EXPECT_EQ(RuntimeApiFieldGetFlags(fields[i]), expected[i].flags);
        EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiFieldGetType(fields[i])), expected[i].code);
        EXPECT_EQ(TypeName(RuntimeApiFieldGetType(fields[i])), expected[i].typeName);
        EXPECT_EQ(RuntimeApiFieldGetParent(fields[i]), TestGame::Mover::StaticClass());
    }
    // m_Hidden is private yet carries the SerializeField attribute, while the public m_Speed does
    // not: the attribute is recorded separately from the visibility flags.
    EXPECT_TRUE(RuntimeApiFieldHasAttribute(fields[1], TestEngine::SerializeField::StaticClass()));
    EXPECT_FALSE(RuntimeApiFieldHasAttribute(fields[0], TestEngine::SerializeField::StaticClass()));
    EXPECT_EQ(RuntimeApiFieldGetOffset(fields[0]), static_cast<int32_t>(offsetof(TestGame::Mover, m_Speed)));
    // A static field has no place inside an instance, so its offset is -1 and must not be added to
    // an object pointer. Its storage is reached through the static address instead.
    EXPECT_EQ(RuntimeApiFieldGetOffset(fields[8]), -1);
    EXPECT_EQ(RuntimeApiFieldGetStaticAddress(fields[8]), &TestGame::Mover::s_Last);

    // Twins: instance id at 16, native pointer at 24; value-type field offsets count the header.
    EXPECT_EQ(offsetof(TestGame::Mover, m_InstanceID), 16u);
    EXPECT_EQ(offsetof(TestGame::Mover, m_CachedPtr), 24u);
    FieldRecord* y = RuntimeApiClassGetFieldFromName(TestEngine::Vector3::StaticClass(), "y");
    ASSERT_NE(y, nullptr);
    // 16 bytes of object header plus 4 for x gives 20. Code that holds an unboxed Vector3 has to
    // subtract the header to find y at byte 4.
    EXPECT_EQ(RuntimeApiFieldGetOffset(y), 20);
    // Field lookup climbs to the base class and returns the very record Mover declares. Method
    // lookup does not climb, as the missing "Update" on FastMover shows in the methods test.
    EXPECT_EQ(RuntimeApiClassGetFieldFromName(TestGame::FastMover::StaticClass(), "m_Speed"), fields[0]);

    RuntimeClass* mode = ResolveClass<TestEngine::Mode>();
    EXPECT_TRUE(RuntimeApiClassIsEnum(mode));
    EXPECT_TRUE(RuntimeApiClassIsValueType(mode));
    EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiClassGetEnumBaseType(mode)), kTypeI4);
    // Three 4-byte floats, without the object header that the field offsets include.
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
    // The parameter's type leads back to a class record, so a caller can compare a message's
    // argument with the class it expects.
    EXPECT_EQ(RuntimeApiTypeGetClass(RuntimeApiMethodGetParameterType(collision, 0)), TestEngine::Object::StaticClass());
    // The method has one parameter, so index 1 is past the end and yields null. A caller can walk
    // the parameters until null appears.
    EXPECT_EQ(RuntimeApiMethodGetParameterType(collision, 1), nullptr);

    // An argument count of -1 accepts any number of parameters; an exact count, as in the lookups
    // above, must match.
    MethodRecord* rename = RuntimeApiClassGetMethodFromName(mover, "Rename", -1);
    ASSERT_NE(rename, nullptr);
    // By-reference parameters keep their own type, written with a trailing "&", so they can be
    // told from a plain System.Int32.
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
    // List<int32_t> is a closed instance: it counts as generic, but its parameter has been
    // replaced by a real type, so no open parameters remain.
    EXPECT_TRUE(RuntimeApiClassIsGeneric(list));
    EXPECT_FALSE(RuntimeApiClassHasGenericParameters(list));
    std::vector<FieldRecord*> fields;
    RuntimeApiClassGetFields(list, fields);
    // Guards the reads of fields[1] and fields[2] below. More fields than three are allowed.
    ASSERT_GE(fields.size(), 3u);
    EXPECT_STREQ(RuntimeApiFieldGetName(fields[1]), "_items");
    // The first instance field starts right after the 16-byte header, and the next follows the
    // 8-byte array reference at 24. Code that reads a list's memory directly depends on both
    // numbers.
    EXPECT_EQ(RuntimeApiFieldGetOffset(fields[1]), 16);
    EXPECT_EQ(RuntimeApiFieldGetOffset(fields[2]), 24);
    RuntimeType* items = RuntimeApiFieldGetType(fields[1]);
    EXPECT_EQ(RuntimeApiTypeGetCode(items), kTypeSZArray);
    EXPECT_EQ(RuntimeApiTypeGetClass(items)->elementClass, GetCoreClasses().int32);

    RuntimeClass* grid = RuntimeApiClassGetArrayClass(TestEngine::Vector3::StaticClass(), 2);
    // Rank 2 gives the general array code. A rank of 1 gives kTypeSZArray instead, a separate kind
    // with its own code.
    EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiClassGetType(grid)), kTypeArray);
    EXPECT_EQ(TypeName(RuntimeApiClassGetType(grid)), "TestEngine.Vector3[,]");
    // Asking again returns the existing class, so array classes can be compared by pointer like
    // the others.
    EXPECT_EQ(RuntimeApiClassGetArrayClass(TestEngine::Vector3::StaticClass(), 2), grid);

    System::Object* type = RuntimeApiClassGetTypeObject(TestGame::Mover::StaticClass());
    // A class has one type object, handed out again on later requests, and the next check maps it
    // back to its class.
    EXPECT_EQ(RuntimeApiClassGetTypeObject(TestGame::Mover::StaticClass()), type);
    EXPECT_EQ(RuntimeApiClassFromTypeObject(type), TestGame::Mover::StaticClass());
}

TEST_F(ScriptRuntimeMetadata, Utf8RoundTripsThroughUtf16)
{
    // The literal is split before "e" because a hex escape takes in every hex digit that follows:
    // "\x9Fe" would be read as one oversized escape. The same applies before "b" in the table
    // below.
    const char* text = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x9A\x97"; // "Grüße 🚗"
    System::String* string = RuntimeApiStringNew(text);
    ASSERT_NE(string, nullptr);
    // Length counts UTF-16 units: G, r, ü, ß, e and the space make 6, and the car adds 2.
    EXPECT_EQ(RuntimeApiStringLength(string), 8); // the car is a surrogate pair
    // The car is U+1F697. Taking away 0x10000 leaves 0xF697, whose top ten bits are 0x3D, so the
    // high surrogate is 0xD800 + 0x3D = 0xD83D.
    EXPECT_EQ(RuntimeApiStringChars(string)[6], 0xD83D);
    EXPECT_EQ(string->ToUTF8(), std::string(text));
    EXPECT_EQ(ToUTF8(nullptr), "");

    struct Case
    {
        std::string input;
        std::u16string units;
    };
    // Malformed input is replaced, not rejected. The multi-byte bad sequences here collapse to a
    // single U+FFFD: the three bytes of the encoded surrogate give one unit, not three.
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
    // The array has no terminator, so its length of 2 is passed along. The unpaired surrogate has
    // no UTF-8 form and comes out as EF BF BD, which is U+FFFD.
    const char16_t lone[] = {u'x', 0xD800};
    EXPECT_EQ(System::String::NewUTF16(lone, 2)->ToUTF8(), "x\xEF\xBF\xBD");
}

TEST_F(ScriptRuntimeMetadata, ElementTypeCodesAndClassFlagsFollowTheMetadataStandard)
{
    using IntList = System::Collections::Generic::List<int32_t>;
    const CoreClasses& core = GetCoreClasses();
    RuntimeClass* floats = RuntimeApiClassGetArrayClass(core.single, 1);
    RuntimeClass* grid = RuntimeApiClassGetArrayClass(TestEngine::Vector3::StaticClass(), 2);
    struct Case
    {
        RuntimeClass* klass;
        int32_t code;
    };
    // The codes are literal numbers, so a changed kType constant cannot hide a wrong result. An
    // enumeration reports 0x11 as a value type, not the code of its underlying integer, and an
    // interface reports 0x12 like any class.
    const Case codes[] = {
        {core.voidClass, 0x01}, {core.boolean, 0x02}, {core.charClass, 0x03}, {core.sbyte, 0x04},
        {core.byte, 0x05}, {core.int16, 0x06}, {core.uint16, 0x07}, {core.int32, 0x08},
        {core.uint32, 0x09}, {core.int64, 0x0a}, {core.uint64, 0x0b}, {core.single, 0x0c},
        {core.doubleClass, 0x0d}, {core.string, 0x0e}, {TestEngine::Vector3::StaticClass(), 0x11},
        {ResolveClass<TestEngine::Mode>(), 0x11}, {TestGame::Mover::StaticClass(), 0x12},
        {System::Collections::IEnumerator::StaticClass(), 0x12}, {grid, 0x14}, {IntList::StaticClass(), 0x15},
        {core.intPtr, 0x18}, {core.object, 0x1c}, {floats, 0x1d}, {core.listDefinition->genericParameters[0], 0x13},
    };
    for (const Case& c : codes)
        EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiClassGetType(c.klass)), c.code) << c.klass->name;

    // Each value is a sum of attribute bits. Vector3 is 0x1 public + 0x8 sequential + 0x100 sealed
    // = 0x109; the interface is 0x1 + 0x20 interface + 0x80 abstract = 0xa1; ArrayList is 0x1 +
    // 0x100 sealed + 0x2000 serializable = 0x2101.
    const struct
    {
        RuntimeClass* klass;
        uint32_t flags;
    } flags[] = {
        {TestGame::Mover::StaticClass(), 0x1},                          // public
        {TestGame::FastMover::StaticClass(), 0x101},                    // public sealed
        {TestGame::Outer::Inner::StaticClass(), 0x2},                   // nested public
        {TestEngine::Vector3::StaticClass(), 0x109},                    // public sequential sealed
        {ResolveClass<TestEngine::Mode>(), 0x101},                      // public sealed
        {TestGame::Settings::StaticClass(), 0x2001},                    // [Serializable]
        {System::Collections::IEnumerator::StaticClass(), 0xa1},        // public interface abstract
        {System::Collections::ArrayList::StaticClass(), 0x2101},
    };
    for (const auto& c : flags)
        EXPECT_EQ(RuntimeApiClassGetFlags(c.klass), c.flags) << c.klass->name;

    // [NonSerialized] is the field flag; the enumeration's value field is special-named.
    FieldRecord* cache = RuntimeApiClassGetFieldFromName(TestGame::Settings::StaticClass(), "m_Cache");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(RuntimeApiFieldGetFlags(cache), kFieldPublic | kFieldNotSerialized);
    // 0x606 is public 0x6, special name 0x200 and runtime special name 0x400 added together.
    EXPECT_EQ(RuntimeApiFieldGetFlags(RuntimeApiClassGetFieldFromName(ResolveClass<TestEngine::Mode>(), "value__")),
              0x606u);
}

TEST_F(ScriptRuntimeMetadata, SizesElementClassesAndArraysOfEveryRank)
{
    const CoreClasses& core = GetCoreClasses();
    RuntimeClass* vector = TestEngine::Vector3::StaticClass();
    RuntimeClass* mover = TestGame::Mover::StaticClass();
    EXPECT_EQ(RuntimeApiClassGetInstanceSize(vector), 28); // boxed: header and 12 bytes
    EXPECT_EQ(RuntimeApiClassGetValueSize(vector), 12);
    EXPECT_EQ(RuntimeApiClassGetValueSize(core.int16), 2);
    EXPECT_EQ(RuntimeApiClassGetValueSize(ResolveClass<TestEngine::Layer>()), 1);
    // Value size is what a variable or array slot takes up, so a reference class answers with the
    // 8 bytes of a pointer, whatever its instances measure.
    EXPECT_EQ(RuntimeApiClassGetValueSize(mover), 8);

    RuntimeClass* vectors = RuntimeApiClassGetArrayClass(vector, 1);
    RuntimeClass* movers = RuntimeApiClassGetArrayClass(mover, 1);
    EXPECT_EQ(RuntimeApiArrayClassGetElementSize(vectors), 12);
    EXPECT_EQ(RuntimeApiArrayClassGetElementSize(movers), 8);
    // Zero marks a class that is not an array; dividing by this result needs a check first.
    EXPECT_EQ(RuntimeApiArrayClassGetElementSize(mover), 0);
    EXPECT_EQ(RuntimeApiClassGetElementClass(vectors), vector);
    // For an enumeration the element class is its underlying integer, here 64 bits wide.
    EXPECT_EQ(RuntimeApiClassGetElementClass(ResolveClass<TestEngine::Gear>()), core.int64);
    // The class query and the type query differ for something with no elements: the class returns
    // itself, while the type returns null two lines below.
    EXPECT_EQ(RuntimeApiClassGetElementClass(mover), mover);
    EXPECT_EQ(RuntimeApiTypeGetElementClass(RuntimeApiClassGetType(movers)), mover);
    EXPECT_EQ(RuntimeApiTypeGetElementClass(RuntimeApiClassGetType(mover)), nullptr);

    RuntimeClass* cube = RuntimeApiClassGetArrayClass(vector, 3);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(RuntimeApiClassGetArrayClass(vector, 3), cube);
    EXPECT_EQ(RuntimeApiClassGetArrayRank(cube), 3);
    EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiClassGetType(cube)), kTypeArray);
    EXPECT_EQ(TypeName(RuntimeApiClassGetType(cube)), "TestEngine.Vector3[,,]");
    // Ranks outside 1 to kMaxArrayRank, and arrays of void, are refused with null.
    EXPECT_EQ(RuntimeApiClassGetArrayClass(vector, 0), nullptr);
    EXPECT_EQ(RuntimeApiClassGetArrayClass(vector, kMaxArrayRank + 1), nullptr);
    EXPECT_EQ(RuntimeApiClassGetArrayClass(core.voidClass, 1), nullptr);
    const int32_t lengths[] = {2, 3, 4};
    System::Array* array = RuntimeApiArrayNewMultiDimensional(vector, lengths, 3);
    // The length is the total over all dimensions, 2 * 3 * 4 = 24, while m_Bounds keeps the
    // separate lengths in the order given.
    EXPECT_EQ(RuntimeApiArrayLength(array), 24);
    EXPECT_EQ(array->m_Bounds[2].length, 4);

    // Nested classes are found by their nesting path.
    EXPECT_EQ(RuntimeApiFindClass(m_Image, "TestGame", "Outer/Inner"), TestGame::Outer::Inner::StaticClass());
    EXPECT_EQ(RuntimeApiFindClass(m_Image, "TestGame", "Outer/Missing"), nullptr);
    // The right namespace is not enough for a nested class: the outer class has to be part of the
    // name.
    EXPECT_EQ(RuntimeApiFindClass(m_Image, "TestGame", "Inner"), nullptr);
}

TEST_F(ScriptRuntimeMetadata, GenericInstancesNameTheirArgumentsAndResolveToOpenDefinitions)
{
    using IntList = System::Collections::Generic::List<int32_t>;
    using Map = System::Collections::Generic::Dictionary<Ref<System::String>, float>;
    const CoreClasses& core = GetCoreClasses();
    RuntimeClass* list = IntList::StaticClass();
    std::vector<RuntimeClass*> arguments;
    RuntimeApiClassGetGenericArguments(list, arguments);
    ASSERT_EQ(arguments, std::vector<RuntimeClass*>{core.int32});
    EXPECT_EQ(RuntimeApiClassGetGenericDefinition(list), core.listDefinition);
    // A definition resolves to itself and a class that is not generic to null, so callers can tell
    // the cases apart without asking RuntimeApiClassIsGeneric first.
    EXPECT_EQ(RuntimeApiClassGetGenericDefinition(core.listDefinition), core.listDefinition);
    EXPECT_EQ(RuntimeApiClassGetGenericDefinition(TestGame::Mover::StaticClass()), nullptr);

    // The vector is reused, so it is emptied first; the comparison then holds whether the call
    // appends or overwrites.
    arguments.clear();
    RuntimeApiClassGetGenericArguments(Map::StaticClass(), arguments);
    // The C++ argument is Ref<System::String>, but metadata shows the string class itself: the Ref
    // wrapper leaves no trace.
    EXPECT_EQ(arguments, (std::vector<RuntimeClass*>{core.string, core.single}));
    arguments.clear();
    RuntimeApiClassGetGenericArguments(core.dictionaryDefinition, arguments);
    ASSERT_EQ(arguments.size(), 2u);
    // On the open definition the arguments are the parameters themselves, in declaration order, so
    // index 1 is TValue.
    RuntimeClass* value = arguments[1];
    EXPECT_STREQ(RuntimeApiClassGetName(value), "TValue");
    EXPECT_TRUE(RuntimeApiClassIsGenericParameter(value));
    EXPECT_TRUE(RuntimeApiClassIsInterface(value)); // refused alike by the field rules
    EXPECT_EQ(RuntimeApiClassGetGenericParameterOwner(value), core.dictionaryDefinition);
    EXPECT_EQ(RuntimeApiClassGetGenericParameterIndex(value), 1);
    EXPECT_FALSE(RuntimeApiClassIsGenericParameter(core.int32));

    // A method of an instance resolves to the open method of its definition, which names the
    // parameters and cannot be invoked.
    MethodRecord* add = RuntimeApiClassGetMethodFromName(list, "Add", 1);
    ASSERT_NE(add, nullptr);
    MethodRecord* openAdd = RuntimeApiMethodGetGenericDefinition(add);
    ASSERT_NE(openAdd, nullptr);
    EXPECT_EQ(RuntimeApiMethodGetClass(openAdd), core.listDefinition);
    // The instances share one open method: Add of List<float> resolves to the same record as Add
    // of List<int32_t>.
    EXPECT_EQ(RuntimeApiMethodGetGenericDefinition(RuntimeApiClassGetMethodFromName(
                  System::Collections::Generic::List<float>::StaticClass(), "Add", 1)),
              openAdd);
    EXPECT_TRUE(RuntimeApiMethodIsGenericDefinition(openAdd));
    EXPECT_FALSE(RuntimeApiMethodIsGenericDefinition(add));
    EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiMethodGetParameterType(openAdd, 0)), kTypeVar);
    EXPECT_EQ(RuntimeApiMethodGetGenericDefinition(RuntimeApiClassGetMethodFromName(TestGame::Mover::StaticClass(), "Update", 0)),
              nullptr);
    MethodRecord* tryGet = RuntimeApiMethodGetGenericDefinition(RuntimeApiClassGetMethodFromName(Map::StaticClass(), "TryGetValue", 2));
    ASSERT_NE(tryGet, nullptr);
    EXPECT_EQ(TypeName(RuntimeApiMethodGetParameterType(tryGet, 1)), "TValue&");

    Ref<IntList> ints = IntList::New();
    int32_t item = 7;
    // Arguments are passed as addresses, so the integer goes in as a pointer to item rather than
    // boxed.
    void* addArguments[] = {&item};
    System::Object* exception = nullptr;
    RuntimeApiInvokeMethod(add, ints.Get(), addArguments, &exception);
    EXPECT_EQ(exception, nullptr);
    // The failure comes back through the exception argument instead of being thrown. The list must
    // be untouched by it: the count below stays at 1, holding the 7 from the first call.
    RuntimeApiInvokeMethod(openAdd, ints.Get(), addArguments, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(RuntimeApiObjectGetClass(exception), System::InvalidOperationException::StaticClass());
    ASSERT_EQ(ints->Count(), 1);
    EXPECT_EQ((*ints)[0], 7);

}

TEST_F(ScriptRuntimeMetadata, EnumerationsKnowTheNamesOfTheirValues)
{
    RuntimeClass* gear = ResolveClass<TestEngine::Gear>();
    ASSERT_EQ(RuntimeApiEnumGetValueCount(gear), 5);
    EXPECT_STREQ(RuntimeApiEnumGetValueName(gear, 0), "Reverse");
    EXPECT_EQ(RuntimeApiEnumGetValue(gear, 0), -1);
    // 1 << 40 does not fit in 32 bits, so a value narrowed anywhere on the way would fail here.
    EXPECT_EQ(RuntimeApiEnumGetValue(gear, 4), int64_t{1} << 40);
    // The five values have indexes 0 to 4, so 5 is the first one past the end and gives null.
    EXPECT_EQ(RuntimeApiEnumGetValueName(gear, 5), nullptr);
    EXPECT_STREQ(RuntimeApiEnumGetNameOfValue(gear, 1), "Drive"); // the first of two names
    EXPECT_EQ(RuntimeApiEnumGetNameOfValue(gear, 2), nullptr);
    int64_t value = 0;
    // "Forward" also stands for 1, though the value 1 is reported as "Drive". Going from name to
    // value and back can therefore end at a different name.
    EXPECT_TRUE(RuntimeApiEnumGetValueOfName(gear, "Forward", &value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(RuntimeApiEnumGetValueOfName(gear, "forward", &value)); // names are case-sensitive
    EXPECT_STREQ(EnumValueToName(TestEngine::Gear::Reverse), "Reverse");
    EXPECT_STREQ(EnumValueToName(TestEngine::Layer::Top), "Top"); // 255 stays unsigned
    // Layer is one byte wide and unsigned, so it must be widened with zeros; widening with the
    // sign would give -1.
    EXPECT_EQ(RuntimeApiEnumGetValue(ResolveClass<TestEngine::Layer>(), 1), 255);
    EXPECT_EQ(RuntimeApiEnumGetValueCount(ResolveClass<TestEngine::Mode>()), 0); // declared without names
    EXPECT_EQ(RuntimeApiEnumGetValueCount(TestGame::Mover::StaticClass()), 0);
    EXPECT_EQ(TypeName(RuntimeApiClassGetEnumBaseType(gear)), "System.Int64");

    // The named values are also the enumeration's literal static fields, after "value__".
    std::vector<FieldRecord*> fields;
    RuntimeApiClassGetFields(gear, fields);
    // "value__" plus the five named values.
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_STREQ(RuntimeApiFieldGetName(fields[0]), "value__");
    EXPECT_EQ(RuntimeApiTypeGetCode(RuntimeApiFieldGetType(fields[0])), kTypeI8);
    EXPECT_STREQ(RuntimeApiFieldGetName(fields[1]), "Reverse");
    EXPECT_EQ(RuntimeApiFieldGetFlags(fields[1]), kFieldPublic | kFieldStatic | kFieldLiteral | kFieldHasDefault);
    // A named value has the enumeration as its type, whereas "value__" has the underlying integer
    // type checked above.
    EXPECT_EQ(RuntimeApiTypeGetClass(RuntimeApiFieldGetType(fields[1])), gear);
    // Storage is as wide as the underlying type, so the int64_t read fits Gear; an enumeration
    // with a narrower base would need a narrower read.
    EXPECT_EQ(*static_cast<int64_t*>(RuntimeApiFieldGetStaticAddress(fields[1])), -1);
}

namespace
{
// What one thread saw. Threads fill in separate entries, so no lock is needed, and the entries are
// read only after the joins.
struct FirstSight
{
    RuntimeClass* instance = nullptr;
    size_t methods = 0;
    MethodRecord* openAdd = nullptr;
    RuntimeClass* cube = nullptr;
    System::Object* type = nullptr;
};

// Four attached threads meet a generic instance, an array class and a type object that nothing
// else uses at the same moment: every thread must get the same records, complete.
template <class Fresh, class Element>
void MeetAtOnce(size_t expectedMethods)
{
    constexpr int kThreads = 4;
    FirstSight seen[kThreads];
    // The count must equal the number of threads that arrive: with a higher count they would wait
    // forever.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        // The index is captured by value because the loop goes on changing i while the thread
        // runs.
        threads.emplace_back([&start, &seen, i] {
            RuntimeThread* thread = RuntimeApiThreadAttach(RuntimeApiGetDomain());
            // Attaching comes before the wait, so its cost does not spread out the requests below,
            // which are meant to collide.
            start.arrive_and_wait();
            FirstSight& s = seen[i];
            s.instance = Fresh::StaticClass();
            std::vector<MethodRecord*> methods;
            RuntimeApiClassGetMethods(s.instance, methods);
            s.methods = methods.size();
            // The count is left open with -1 because Add takes one argument on a list and two on a
            // dictionary.
            s.openAdd = RuntimeApiMethodGetGenericDefinition(RuntimeApiClassGetMethodFromName(s.instance, "Add", -1));
            s.cube = RuntimeApiClassGetArrayClass(ResolveClass<Element>(), 3);
            s.type = RuntimeApiClassGetTypeObject(s.cube);
            RuntimeApiThreadDetach(thread);
        });
    }
    // Joining makes the threads' writes visible here and keeps seen and start alive until the last
    // thread is done with them.
    for (std::thread& thread : threads)
        thread.join();
    for (const FirstSight& s : seen)
    {
        EXPECT_EQ(s.instance, seen[0].instance);
        // A thread that got the class before its method table was filled would report a smaller
        // number.
        EXPECT_EQ(s.methods, expectedMethods);
        EXPECT_NE(s.openAdd, nullptr);
        EXPECT_EQ(s.cube, seen[0].cube);
        EXPECT_EQ(s.type, seen[0].type);
    }
}
} // namespace

TEST_F(ScriptRuntimeMetadata, ThreadsMeetingAClassFirstSeeItWhole)
{
    using namespace System::Collections::Generic;
    using Settings = Ref<TestGame::Settings>;
    // The rows need a generic instance and an element class that no earlier code has asked for.
    // With a used pair the records would already exist and the threads would only look them up.
    // The last number is how many methods the class declares, so it changes when a method is added
    // to Dictionary or List.
    MeetAtOnce<Dictionary<int16_t, Settings>, Ref<TestGame::Settings>>(8);
    MeetAtOnce<Dictionary<uint16_t, Settings>, int16_t>(8);
    MeetAtOnce<Dictionary<int8_t, Settings>, uint16_t>(8);
    MeetAtOnce<List<Settings>, int8_t>(7);
    MeetAtOnce<List<Ref<List<Settings>>>, uint8_t>(7);
    MeetAtOnce<Dictionary<Settings, Ref<List<Settings>>>, uint64_t>(8);
}

TEST_F(ScriptRuntimeMetadata, ArraysMadeByClassAreOfTheTypedArrayTheirAssemblyNames)
{
    // Made through the untyped entry, as the engine makes arrays for scripts: the typed array class
    // was named when the assembly was opened, through the field's type.
    System::Array* array = RuntimeApiArrayNew(TestGame::Outer::StaticClass(), 2);
    ASSERT_NE(array, nullptr);
    // The cast to Object goes up the hierarchy first; dynamic_cast then checks the real C++ type.
    // An array built as a general one would have the right element class but fail here.
    EXPECT_NE(dynamic_cast<ManagedArray<Ref<TestGame::Outer>>*>(static_cast<System::Object*>(array)), nullptr);
}

namespace
{
// Many classes with a part cast from and, for most of them, a part cast to at a distance of its
// own: more vtables than the remembered casts have slots, so answers share slots and push each
// other out.
struct CastOrigin
{
    // The virtual destructor makes the type polymorphic, which dynamic_cast needs, and lets a
    // unique_ptr to this base delete the full shape.
    virtual ~CastOrigin() = default;
};
struct CastDestination
{
    virtual ~CastDestination() = default;
    int mark = 0;
};
// N sets the size, from 8 bytes for 0 to 192 for 23, and makes every instantiation a separate type
// with its own vtable.
template <int N>
struct CastPadding
{
    virtual ~CastPadding() = default;
    char bytes[8 * (N + 1)] = {};
};
template <int N>
struct CastShape : CastPadding<N>, CastOrigin, CastDestination
{
};
// Has no CastDestination part, so the right answer is null. A remembered null must stay with its
// class just as a remembered pointer does.
template <int N>
struct CastShapeWithoutTarget : CastPadding<N>, CastOrigin
{
};

// The fold expressions append in order of N: first the shapes with a target, then the ones
// without. For 24 values, indexes 0 to 23 can be cast and 24 to 47 cannot.
template <int... N>
std::vector<std::unique_ptr<CastOrigin>> MakeCastShapes(std::integer_sequence<int, N...>)
{
    std::vector<std::unique_ptr<CastOrigin>> shapes;
    (shapes.push_back(std::make_unique<CastShape<N>>()), ...);
    (shapes.push_back(std::make_unique<CastShapeWithoutTarget<N>>()), ...);
    return shapes;
}
} // namespace

TEST(ScriptRuntimeRememberedCasts, EveryClassGetsItsOwnAnswerWhateverOrderTheyComeIn)
{
    const std::vector<std::unique_ptr<CastOrigin>> shapes = MakeCastShapes(std::make_integer_sequence<int, 24>());
    // Forwards, backwards and interleaved, three times over: a remembered answer is never another
    // class's.
    std::vector<size_t> order;
    for (int round = 0; round < 3; ++round)
    {
        for (size_t i = 0; i < shapes.size(); ++i)
            order.push_back(i);
        // The decrement happens inside the condition because i is unsigned: the body sees 47 down
        // to 0 and the loop ends without wrapping.
        for (size_t i = shapes.size(); i-- > 0;)
            order.push_back(i);
        // Steps of 7 modulo 48 give 0, 7, 14 and so on to 42, then 1. As 7 and 48 share no factor,
        // each shape comes up once per pass; a shape count divisible by 7 would leave some out.
        for (size_t i = 0; i < shapes.size(); ++i)
            order.push_back((i * 7) % shapes.size());
    }
    for (size_t index : order)
    {
        CastOrigin* shape = shapes[index].get();
        // The plain dynamic_cast is the reference, so the check covers both the adjusted pointer
        // and the null result.
        EXPECT_EQ(RememberedDynamicCast<CastDestination>(shape), dynamic_cast<CastDestination*>(shape)) << index;
    }
}
