/*
 * Reads script fields straight from bytes laid out in field order, with no type tree in between,
 * and checks values, consumed length and error state. Most tests write their bytes with
 * StoredBytes and pass them to ReadFields, which runs a BinaryReadTransfer over the object's
 * fields. Nothing in the data names a field, so one byte too many or too few shifts what comes
 * after it; the consumed count and the last field are checked for that reason. Other tests look at
 * which fields get a command, at the command list a MonoScriptCache keeps, and at reads on other
 * threads. Callbacks write to one shared event list, which a test clears before a read whose
 * events it compares.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Loading/AsyncOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Modules/IMGUIModule.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryRead.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommandCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/PPtr.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"
#include "Tests/Runtime/Mono/StoredBytes.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

using namespace FieldTestGame;
namespace SR = Mirel::ScriptRuntime;

namespace
{
class FieldEnvironment : public testing::Environment
{
public:
    void SetUp() override { StartScriptFieldTestRuntime(); }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new FieldEnvironment);

struct ReadResult
{
    // The reader's position after the last field, counted from the start of the data. Tests
    // compare it only for data that is not corrupted.
    uint64_t consumed = 0;
    bool corrupted = false;
};

// Reads the bytes into the object's script fields, through the class's cached list when a record
// is given, and answers how far the read got.
ReadResult ReadFields(System::Object* object, const dynamic_array<uint8_t>& bytes, uint32_t options = 0,
                      MonoScriptCache* record = nullptr)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(options, kMemDefault);
    transfer.Init(source, 0, bytes.size());
    // The class comes from the object, so this helper cannot be used for a read without one. Tests
    // of such reads set up the transfer themselves and name the class.
    TransferScriptFields(transfer, object, ScriptingObjectGetClass(object), record);
    return {transfer.GetCachedReader().GetPosition(), transfer.IsCorrupted()};
}

// For reads without a record. Callers that have one pass Bytes() to the function above.
ReadResult ReadFields(System::Object* object, const StoredBytes& bytes, uint32_t options = 0)
{
    return ReadFields(object, bytes.Bytes(), options);
}

// Builds the list anew on each call, without any cache, and gives the field names in command
// order. That is also the order in which the read takes its bytes, so the tests compare order as
// well as presence.
std::vector<std::string> CommandNames(RuntimeClass* klass)
{
    ScriptFieldCommandList list;
    const ScriptFieldBuildState state{klass, klass, &GetCommonScriptingClasses(), 0, kScriptFieldBinaryRead};
    BuildScriptFieldCommands(GetScriptFieldBinaryReadFunctions(), state, list, true);
    std::vector<std::string> names;
    // A command without a field name is a callback and gets a placeholder, since a std::string
    // must not be made from a null pointer.
    for (const ScriptFieldCommand& command : list.commands)
        names.push_back(command.data.fieldName != nullptr ? command.data.fieldName : "<callback>");
    return names;
}

// The cast is not checked: T has to be the native class that the wrapper stands for.
template <class T>
T* NativeOf(const Ref<System::Object>& wrapper)
{
    return static_cast<T*>(GetScriptWrapperNativeValue(wrapper.GetObject()));
}

std::string ToText(const Ref<System::String>& text)
{
    return SR::ToUTF8(text.Get());
}
} // namespace

TEST(ScriptFieldRules, StoreOnlyTheFieldsThatQualify)
{
    // Has to be in place before the list is built, because the message about the enumeration is
    // logged during the build.
    LogCapture log;
    const std::vector<std::string> names = CommandNames(FieldRules::StaticClass());
    // Static, readonly and [NonSerialized] fields, delegates, dotted names, private fields without
    // [SerializeField], an enumeration over Int64, a field of the declaring class's own type,
    // arrays of arrays and System.Object get no command.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Public", "m_Kept", "m_Linked", "m_Value"}));
    EXPECT_TRUE(Contains(log.Text(), "Unsupported enum type 'Game.LongMode' used for field 'm_LongMode' in class "
                                     "'FieldRules'"))
        << log.Text();

    EXPECT_EQ(CommandNames(PrivateKeeper::StaticClass()), (std::vector<std::string>{"m_BaseValue", "m_Hidden"}));
    EXPECT_EQ(CommandNames(TrackedCount::StaticClass()), (std::vector<std::string>{"m_Tracked", "m_History", "m_Own"}));

    // Styles are a kind only while a GUI module is there to name their class.
    auto hasStyle = [] {
        // Asks for a new list each time, so the answer follows the module that is set at that
        // moment. A cached list would go on showing the first answer.
        const std::vector<std::string> kinds = CommandNames(AllKinds::StaticClass());
        return std::find(kinds.begin(), kinds.end(), "m_Style") != kinds.end();
    };
    EXPECT_TRUE(hasStyle());
    // The module is global. It is put back at the end, or lists built by later tests would have no
    // styles.
    IIMGUI* module = GetIMGUIModule();
    SetIMGUIModule(nullptr);
    // A failing EXPECT lets the test go on to put the module back, where an ASSERT would leave
    // before that.
    EXPECT_FALSE(hasStyle());
    SetIMGUIModule(module);
}

TEST(ScriptFieldRules, CycleStopsAtTheDepthLimitWithOneMessage)
{
    LogCapture log;
    MonoScriptCache* record = AcquireScriptCache(Cycle::StaticClass(), false, nullptr);
    bool reported = false;
    // The first request builds the list and sets reported, as the build logs a message. The list
    // is still usable: it is cut at the limit and not thrown away.
    const ScriptFieldCommandArray* commands = GetCachedScriptFieldCommands(record, kScriptFieldBinaryRead, reported);
    ASSERT_NE(commands, nullptr);
    EXPECT_TRUE(reported);
    // One message for the whole build, however often the limit is met in it.
    EXPECT_EQ(CountOf(log.Text(), "Serialization depth limit exceeded at 'Game::CycleB'. There may be an object "
                                  "composition cycle in one or more of your serialized classes."),
              1u)
        << log.Text();
    // Classes at depths 1 to 8, each with its inline value, which the limit does not cut.
    size_t inners = 0;
    // Nested classes put their commands into the same flat list, so the levels reached can be
    // counted by their m_Inner entries. Callbacks have no name and count as an empty one.
    for (const ScriptFieldCommand& command : *commands)
        inners += std::string(command.data.fieldName ? command.data.fieldName : "") == "m_Inner";
    EXPECT_EQ(inners, 8u);
    // Built once: a second ask neither builds nor logs.
    log.Clear();
    // The same pointer shows that the stored list was handed out again.
    EXPECT_EQ(GetCachedScriptFieldCommands(record, kScriptFieldBinaryRead, reported), commands);
    EXPECT_EQ(log.Text(), "");
    record->Release();
}

TEST(ScriptFieldRead, EveryKindReachesItsField)
{
    GameObject& target = CreateGameObject("Target", nullptr);
    const InstanceID targetID = target.GetInstanceID();

    // The same instance id is stored for both references. Only the first field is of a class that
    // can hold a game object.
    const StoredBytes bytes = AllKindsBytes(targetID, targetID);

    Ref<AllKinds> object = SR::New<AllKinds>();
    const ReadResult result = ReadFields(object.Get(), bytes);
    // The read must end exactly at the end of the data. This catches a kind of the wrong width
    // even where the values after it happen to look right.
    EXPECT_EQ(result.consumed, bytes.Size());
    EXPECT_FALSE(result.corrupted);

    EXPECT_TRUE(object->m_Bool);
    EXPECT_EQ(object->m_Char, u'Z');
    EXPECT_EQ(object->m_SByte, -5);
    EXPECT_EQ(object->m_Byte, 200);
    EXPECT_EQ(object->m_Short, -300);
    EXPECT_EQ(object->m_UShort, 60000);
    EXPECT_EQ(object->m_Int, -70000);
    EXPECT_EQ(object->m_UInt, 4000000000u);
    EXPECT_EQ(object->m_Long, int64_t(-1) << 40);
    EXPECT_EQ(object->m_ULong, uint64_t(1) << 63);
    EXPECT_EQ(object->m_Float, 1.5f);
    EXPECT_EQ(object->m_Double, 2.25);
    EXPECT_EQ(ToText(object->m_String), "bridge");
    EXPECT_EQ(object->m_Vector3.z, 3);
    EXPECT_EQ(object->m_Vector2.y, 5);
    EXPECT_EQ(object->m_Vector4.w, 9);
    EXPECT_EQ(object->m_Rect.m_Height, 13);
    EXPECT_EQ(object->m_Quaternion.w, 1);
    // The element in row r and column c is expected to be 10 * r + c, so a read that mixed up rows
    // and columns would swap the 1 and the 10.
    EXPECT_EQ(object->m_Matrix.m01, 1);
    EXPECT_EQ(object->m_Matrix.m10, 10);
    EXPECT_EQ(object->m_Matrix.m32, 32);
    EXPECT_EQ(object->m_Bounds.m_Extents.x, 4);
    EXPECT_EQ(object->m_Color.b, 0.75f);
    EXPECT_EQ(object->m_Color32.r, 0x11);
    EXPECT_EQ(object->m_Color32.a, 0x44);
    EXPECT_EQ(object->m_Mask.m_Mask, 0x80000001u);
    EXPECT_EQ(object->m_IntMode, IntMode::Driving);
    EXPECT_EQ(object->m_ByteMode, ByteMode::High);

    ASSERT_FALSE(object->m_Curve.IsNull());
    const AnimationCurve& curve = *NativeOf<AnimationCurve>(object->m_Curve);
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).value, 2);
    EXPECT_EQ(curve.GetPreInfinity(), 1);
    EXPECT_EQ(curve.GetRotationOrder(), 4);
    ASSERT_FALSE(object->m_Gradient.IsNull());
    EXPECT_EQ(NativeOf<Gradient>(object->m_Gradient)->m_Keys[1].r, 0xFF);
    EXPECT_EQ(NativeOf<Gradient>(object->m_Gradient)->m_Keys[1].g, 0);
    ASSERT_FALSE(object->m_Offsets.IsNull());
    EXPECT_EQ(*NativeOf<RectOffset>(object->m_Offsets), (RectOffset{1, 2, 3, 4}));
    ASSERT_FALSE(object->m_Style.IsNull());
    const GUIStyle& style = *NativeOf<GUIStyle>(object->m_Style);
    EXPECT_EQ(style.m_Name, "box");
    EXPECT_EQ(style.m_Margin.m_Left, 1);
    EXPECT_EQ(style.m_FontSize, 14);
    EXPECT_EQ(style.m_Alignment, 4);
    EXPECT_TRUE(style.m_WordWrap);
    EXPECT_FALSE(style.m_RichText);
    EXPECT_TRUE(style.m_StretchWidth);
    EXPECT_EQ(object->m_Style->m_AfterDeserializeCalls, 1);

    EXPECT_EQ(object->m_Target.GetObject(), ObjectToScriptingObject(&target));
    // The same id in a field of another class stays null.
    EXPECT_TRUE(object->m_Transform.IsNull());
    EXPECT_EQ(object->m_Inner.m_A, 41);
    EXPECT_EQ(object->m_Inner.m_B, 0.5f);
    ASSERT_FALSE(object->m_Payload.IsNull());
    EXPECT_EQ(object->m_Payload->m_Value, 99);
    // Not part of the stored data, so it keeps the 7 that a new payload starts with.
    EXPECT_EQ(object->m_Payload->m_Untouched, 7);
    EXPECT_EQ(object->m_Last, 12345);

    // Without an object to read into, the same bytes are still consumed.
    MemoryCacheReader source(bytes.Bytes());
    BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, bytes.Size());
    // With no object to ask, the class has to be named here. Counts and lengths must still be
    // read, as they decide how far to move on.
    TransferScriptFields(transfer, nullptr, AllKinds::StaticClass(), nullptr);
    EXPECT_EQ(transfer.GetCachedReader().GetPosition(), bytes.Size());
}

TEST(ScriptFieldRead, LayoutsAndEdgeValues)
{
    // The shorter fixtures end before the script's last fields, which the reader reports.
    LogCapture quiet;
    struct Case
    {
        const char* name;
        const char* hex;
        uint64_t consumed;
    };
    // A byte then an int: 1 byte, 3 of alignment, 4.
    const Case byteThenInt[] = {
        {"byte then int", "07 000000 2a000000", 8},
    };
    for (const Case& c : byteThenInt)
    {
        SCOPED_TRACE(c.name);
        Ref<ByteThenInt> object = SR::New<ByteThenInt>();
        // The int is 2a000000, which is 42 with the lowest byte first. If the padding were not
        // skipped, it would be read from offset 1 and come out as 0x2A000000.
        EXPECT_EQ(ReadFields(object.Get(), StoredBytes().Hex(c.hex)).consumed, c.consumed);
        EXPECT_EQ(object->m_Byte, 7);
        EXPECT_EQ(object->m_Int, 42);
    }

    // A bool stored as 2 holds 1: a C++ bool may hold nothing else.
    StoredBytes boolTwo;
    // Only the bool and its padding are there; the remaining fields lie past the end of the data.
    boolTwo.Hex("02000000");
    Ref<AllKinds> kinds = SR::New<AllKinds>();
    ReadFields(kinds.Get(), boolTwo);
    uint8_t stored;
    // The byte is copied out because comparing the bool itself could not be relied on to tell 1
    // from 2.
    std::memcpy(&stored, &kinds->m_Bool, 1);
    EXPECT_EQ(stored, 1);

    // A string whose third byte is zero ends there; a length of 0 is an empty string, not null.
    struct StringCase
    {
        const char* hex;
        const char* text;
    };
    // The first case has a length of 4 and the characters a, b, zero and d. The d is consumed with
    // the rest but does not reach the string.
    const StringCase strings[] = {{"04000000 6162 0064", "ab"}, {"00000000", ""}};
    for (const StringCase& c : strings)
    {
        SCOPED_TRACE(c.hex);
        Ref<AllKinds> object = SR::New<AllKinds>();
        StoredBytes bytes;
        // The twelve fields before m_String, 60 bytes of zeros. The six small ones take four bytes
        // each with their padding, the others 4, 4, 8, 8, 4 and 8.
        bytes.Hex("00000000 0000 0000 00000000 00000000 0000 0000 0000 0000 00000000 00000000 0000000000000000 "
                  "0000000000000000 00000000 0000000000000000")
            .Hex(c.hex);
        ReadFields(object.Get(), bytes);
        ASSERT_FALSE(object->m_String.IsNull());
        EXPECT_EQ(ToText(object->m_String), c.text);
    }
}

// The two kinds of bad count end differently: a negative one gives an empty array, one that is too
// large gives as many elements as the data still holds. Both mark the read as corrupted.
TEST(ScriptFieldRead, StoredCountsAreHeldToTheData)
{
    struct Case
    {
        const char* name;
        const char* hex;
        // Expected number of elements in m_Bytes. The stored bytes count up from 1, so the loop at
        // the end can check each against its index.
        int32_t length;
        bool corrupted;
    };
    // The byte array, then the list of ints.
    const Case cases[] = {
        {"five bytes take twelve", "05000000 0102030405 000000 00000000", 5, false},
        {"empty", "00000000 00000000", 0, false},
        {"negative count", "ffffffff", 0, true},
        {"count beyond the data keeps what is there", "ffffff7f 010203", 3, true},
    };
    // In the first case the count, 5, is followed by five bytes and three of padding, twelve bytes
    // in all, and then by the count of the empty list. In the last, ffffff7f is 2147483647 but
    // only three bytes follow, so three are kept.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture quiet;
        Ref<ByteArrayHolder> object = SR::New<ByteArrayHolder>();
        const StoredBytes bytes = StoredBytes().Hex(c.hex);
        const ReadResult result = ReadFields(object.Get(), bytes);
        EXPECT_EQ(result.corrupted, c.corrupted);
        // Where a corrupted read stops is left open; only good data has to be used up to the end.
        if (!c.corrupted)
        {
            EXPECT_EQ(result.consumed, bytes.Size());
        }
        // Never null, whatever the count.
        ASSERT_FALSE(object->m_Bytes.IsNull());
        // Has to hold before the loop, which takes this length as the limit for its index.
        ASSERT_EQ(object->m_Bytes->GetLength(), c.length);
        for (int32_t i = 0; i < c.length; ++i)
            EXPECT_EQ(object->m_Bytes->Data()[i], i + 1);
        ASSERT_FALSE(object->m_List.IsNull());
        EXPECT_EQ(object->m_List->Count(), 0);
    }
}

TEST(ScriptFieldRead, ArraysAndListsOfTheStoredLengthKeepTheirIdentity)
{
    Ref<ByteArrayHolder> object = SR::New<ByteArrayHolder>();
    Ref<Array<uint8_t>> bytes = Array<uint8_t>::New(2);
    object->m_Bytes = bytes;
    Ref<List<int32_t>> list = List<int32_t>::New();
    for (int32_t value : {1, 2, 3, 4})
        list->Add(value);
    object->m_List = list;
    // The array behind the list, kept so that its identity can be compared after each read.
    auto* items = list.Get()->_items.GetObject();

    // Two bytes into the array of two; two ints into the list of four: its size differs.
    ReadFields(object.Get(), StoredBytes().Hex("02000000 0909 0000 02000000 05000000 06000000"));
    // The stored count equals the array's length, so the array is written in place and the local
    // reference sees the new values.
    EXPECT_EQ(object->m_Bytes.GetObject(), bytes.GetObject());
    EXPECT_EQ(bytes->Data()[1], 9);
    EXPECT_EQ(object->m_List.GetObject(), list.GetObject());
    EXPECT_EQ(list->Count(), 2);
    // Going from four elements to two replaces the array behind the list, while the list object
    // itself stays.
    EXPECT_NE(list.Get()->_items.GetObject(), items);

    // Now of the list's size: its items array stays, capacity and all; a longer byte array is new.
    items = list.Get()->_items.GetObject();
    // Four bytes of count, three bytes and one of padding bring the list's count to offset 8. It
    // is 2, the size the list got from the read before.
    ReadFields(object.Get(), StoredBytes().Hex("03000000 010101 00 02000000 07000000 08000000"));
    EXPECT_NE(object->m_Bytes.GetObject(), bytes.GetObject());
    EXPECT_EQ(object->m_Bytes->GetLength(), 3);
    EXPECT_EQ(list.Get()->_items.GetObject(), items);
    EXPECT_EQ((*list)[1], 8);
}

TEST(ScriptFieldRead, NestedCallbacksRunBeforeTheOwnersLaterFields)
{
    CallbackEvents().clear();
    Ref<Receiver> object = SR::New<Receiver>();
    // Gives the payload's callback a way to look at its owner during the read. It then reports the
    // owner's m_Later too, which is still -1 because that field comes after the payload.
    Receiver::s_Reading = object.Get();
    ReadFields(object.Get(), StoredBytes().I32(5).I32(9));
    // The pointer is static and would outlive the receiver. Clearing it also brings back the
    // shorter payload events that other tests expect.
    Receiver::s_Reading = nullptr;
    EXPECT_EQ(CallbackEvents(), (std::vector<std::string>{"payload 5 later -1", "receiver later 9"}));
}

namespace
{
// File keys as a serialized file stores them: path ids are instance ids here.
class PathIdRemapper final : public IFileKeyRemapper
{
public:
    // The inverse of the function below: file id 0 and the instance id widened to 64 bits.
    void InstanceIDToFileKey(InstanceID instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0;
        pathID = instanceID;
    }
    // Knows only file id 0. Other file ids give instance id 0, which the read takes as no object.
    InstanceID FileKeyToInstanceID(int32_t fileID, int64_t pathID) override
    {
        return fileID == 0 ? InstanceID(pathID) : 0;
    }
};
} // namespace

TEST(ScriptFieldRead, WrappersKeepTheirIdentityAndReferencesResolveByFileKey)
{
    GameObject& target = CreateGameObject("Referenced", nullptr);
    PathIdRemapper remapper;
    // The remapper is global and set to a local object here, so the previous one must be put back
    // before this test returns.
    IFileKeyRemapper* previous = GetFileKeyRemapper();
    SetFileKeyRemapper(&remapper);

    struct Case
    {
        const char* name;
        int32_t fileID;
        int64_t pathID;
        bool found;
    };
    const Case cases[] = {
        {"path id of the object", 0, target.GetInstanceID(), true},
        {"path id 0", 0, 0, false},
        {"file id the file does not list", 3, target.GetInstanceID(), false},
    };
    // References must resolve the same way with and without the load path option.
    for (uint32_t options : {uint32_t(kReadWriteFromSerializedFile), uint32_t(kReadWriteFromSerializedFile | kLoadPathRead)})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (options & kLoadPathRead ? ", load path" : ""));
            Ref<AllArrays> object = SR::New<AllArrays>();
            StoredBytes bytes;
            // A zero is the count of an empty container. The 28 arrays from bools to offsets and
            // the array of styles come before m_Targets.
            for (int field = 0; field < 29; ++field)
                bytes.I32(0);
            bytes.I32(1).Reference(c.fileID, c.pathID);
            // Eight empty containers, the last two arrays and six lists, and then m_Last as the
            // ninth zero.
            for (int field = 0; field < 9; ++field)
                bytes.I32(0);
            ReadFields(object.Get(), bytes, options);
            ASSERT_EQ(object->m_Targets->GetLength(), 1);
            // The element is there in each case, as the count says; a key that leads to no object
            // leaves it null.
            EXPECT_EQ(object->m_Targets->Data()[0].GetObject(), c.found ? ObjectToScriptingObject(&target) : nullptr);
        }
    }
    SetFileKeyRemapper(previous);

    // A null curve gets a new one; a curve that is there keeps its identity and takes the keys.
    Ref<AllKinds> kinds = SR::New<AllKinds>();
    // Made and assigned before the read, so that the test can see whether the read fills these
    // wrappers or puts new ones in their place.
    Ref<FieldTestEngine::AnimationCurve> curve = SR::New<FieldTestEngine::AnimationCurve>();
    kinds->m_Curve = curve;
    Ref<FieldTestEngine::GUIStyle> style = SR::New<FieldTestEngine::GUIStyle>();
    kinds->m_Style = style;
    {
        LogCapture quiet;
        StoredBytes bytes;
        // Every field before the curve as zeros (the string empty), then a curve of two keys.
        bytes.Hex("00000000 0000 0000 00000000 00000000 0000 0000 0000 0000 00000000 00000000 0000000000000000 "
                  "0000000000000000 00000000 0000000000000000 00000000");
        // From m_Vector3 to m_Color: vectors of 3, 2 and 4, a rect, a quaternion, a matrix of 16,
        // bounds of 6 and a colour, 43 floats in all.
        for (int floats = 0; floats < 3 + 2 + 4 + 4 + 4 + 16 + 6 + 4; ++floats)
            bytes.F32(0);
        // The 32-bit colour, the layer mask, the int mode and the byte mode, which are the last
        // fields before the curve.
        bytes.I32(0).I32(0).I32(0).Small(uint8_t(0));
        // The count and two keys of time, value and two slopes, then the modes before and after
        // and the rotation order. The data ends here, so the gradient and what follows it find
        // nothing.
        bytes.I32(2).Floats({0, 1, 0, 0}).Floats({1, 3, 0, 0}).I32(2).I32(2).I32(4);
        ReadFields(kinds.Get(), bytes);
    }
    EXPECT_EQ(kinds->m_Curve.GetObject(), curve.GetObject());
    EXPECT_EQ(NativeOf<AnimationCurve>(curve)->GetKeyCount(), 2);
    EXPECT_EQ(NativeOf<AnimationCurve>(curve)->GetKey(1).value, 3);
    // The style read as zeros past the end of the data, still once through its callback.
    EXPECT_EQ(kinds->m_Style.GetObject(), style.GetObject());
    EXPECT_EQ(style->m_AfterDeserializeCalls, 1);
}

TEST(ScriptFieldRead, ArraysOfNestedClassesAndStyles)
{
    Ref<AllArrays> object = SR::New<AllArrays>();
    // Two payloads where the array holds one object and one null.
    Ref<Array<Ref<Payload>>> payloads = Array<Ref<Payload>>::New(2);
    Ref<Payload> kept = SR::New<Payload>();
    // The second element stays null, so one read covers both an element that is reused and one
    // that has to be created.
    payloads->Data()[0] = kept;
    object->m_Payloads = payloads;
    CallbackEvents().clear();

    StoredBytes bytes;
    // Zero counts for the arrays from bools to offsets, which leads to the styles.
    for (int field = 0; field < 28; ++field)
        bytes.I32(0);
    // Two styles.
    bytes.I32(2);
    for (int style = 0; style < 2; ++style)
    {
        bytes.String(style == 0 ? "first" : "second");
        // Eight states, each a reference and a colour. A single missing value here would shift the
        // second style's name.
        for (int state = 0; state < 8; ++state)
            bytes.Reference(0).Floats({0, 0, 0, 1});
        for (int offsets = 0; offsets < 16; ++offsets)
            bytes.I32(0);
        // The two single bytes share one run of padding: 1 + 1 and two zeros make four. The same
        // holds for the two on the next line.
        bytes.Reference(0).I32(0).I32(0).I32(0).Value(uint8_t(0)).Value(uint8_t(1)).Align();
        bytes.I32(0).I32(0).Floats({0, 0, 0, 0}).Value(uint8_t(1)).Value(uint8_t(0)).Align();
    }
    // An empty array of references, which stands between the styles and the inners.
    bytes.I32(0);
    // Inners, payloads, then the lists: ints, strings, vectors, references, inners, payloads.
    bytes.I32(2).I32(1).F32(0.5f).I32(2).F32(1.5f);
    // Two payloads of one int each: 10 for the object that is kept and 20 for the null element.
    bytes.I32(2).I32(10).I32(20);
    bytes.I32(3).I32(1).I32(2).I32(3);
    bytes.I32(1).String("x");
    bytes.I32(1).Floats({1, 2, 3});
    // An empty list of references.
    bytes.I32(0);
    bytes.I32(1).I32(7).F32(7.5f);
    bytes.I32(1).I32(30);
    // The last int. It reads as 77 only if the arrays and lists before it took exactly their
    // bytes.
    bytes.I32(77);

    const ReadResult result = ReadFields(object.Get(), bytes);
    EXPECT_EQ(result.consumed, bytes.Size());
    EXPECT_FALSE(result.corrupted);

    ASSERT_EQ(object->m_Styles->GetLength(), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(object->m_Styles->Data()[i]->m_AfterDeserializeCalls, 1);
    EXPECT_EQ(NativeOf<GUIStyle>(object->m_Styles->Data()[1])->m_Name, "second");
    ASSERT_EQ(object->m_Inners->GetLength(), 2);
    EXPECT_EQ(object->m_Inners->Data()[1].m_A, 2);
    // The array of the stored length is kept with its element; the null element is a new object.
    EXPECT_EQ(object->m_Payloads.GetObject(), payloads.GetObject());
    EXPECT_EQ(payloads->Data()[0].GetObject(), kept.GetObject());
    EXPECT_EQ(kept->m_Value, 10);
    ASSERT_FALSE(payloads->Data()[1].IsNull());
    EXPECT_EQ(payloads->Data()[1]->m_Value, 20);
    // The new element was built by its constructor before the read, which is where the value that
    // is not stored comes from.
    EXPECT_EQ(payloads->Data()[1]->m_Untouched, 7);
    // Each element's callback after its own fields.
    EXPECT_EQ(CallbackEvents(), (std::vector<std::string>{"payload 10", "payload 20", "payload 30"}));
    // Null lists become new lists of the stored elements.
    ASSERT_FALSE(object->m_IntList.IsNull());
    EXPECT_EQ(object->m_IntList->Count(), 3);
    EXPECT_EQ((*object->m_IntList)[2], 3);
    EXPECT_EQ(ToText((*object->m_StringList)[0]), "x");
    EXPECT_EQ((*object->m_Vector3List)[0].y, 2);
    EXPECT_EQ(object->m_TargetList->Count(), 0);
    EXPECT_EQ((*object->m_InnerList)[0].m_B, 7.5f);
    EXPECT_EQ((*object->m_PayloadList)[0]->m_Value, 30);
    EXPECT_EQ(object->m_Last, 77);
}

namespace
{
// One element of each kind, in AllArrays' order up to its offsets, then `emptyAfter` empty
// containers and the last int.
StoredBytes EveryKindElementBytes(int emptyAfter)
{
    StoredBytes bytes;
    // The second bool is stored as 2, so that the tests can see it become 1. Three bytes leave one
    // of padding for Align to add.
    bytes.I32(3).Hex("00 02 01").Align();                  // bools
    bytes.I32(1).Value(char16_t(u'q')).Align();             // chars
    bytes.I32(1).Value(int8_t(-1)).Align();                 // sbytes
    bytes.I32(0);                                           // bytes
    bytes.I32(1).Value(int16_t(-2)).Align();                // shorts
    bytes.I32(1).Value(uint16_t(65000)).Align();            // ushorts
    bytes.I32(2).I32(-3).I32(4);                            // ints
    bytes.I32(1).Value(uint32_t(5));                        // uints
    bytes.I32(1).Value(int64_t(-6));                        // longs
    bytes.I32(1).Value(uint64_t(7));                        // ulongs
    bytes.I32(1).F32(8.5f);                                 // floats
    bytes.I32(1).Value(9.5);                                // doubles
    // The second string is empty and must come out as an empty string, not as null.
    bytes.I32(2).String("ab").String("");                   // strings
    bytes.I32(1).Floats({1, 2, 3});                         // vector 3
    bytes.I32(1).Floats({1, 2});                            // vector 2
    bytes.I32(1).Floats({1, 2, 3, 4});                      // vector 4
    bytes.I32(1).Floats({1, 2, 3, 4});                      // rect
    bytes.I32(1).Floats({0, 0, 0, 1});                      // quaternion
    bytes.I32(1);                                           // matrix, row by row
    // Each element is 10 * row + column, so m23 has to read as 23 and a swap of rows and columns
    // shows.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            bytes.F32(float(10 * row + column));
    bytes.I32(1).Floats({1, 2, 3, 4, 5, 6});                // bounds
    bytes.I32(1).Floats({0.5f, 0.25f, 0, 1});               // colour
    // Lowest byte first this is 01 02 03 04, which gives the blue component, the third byte, the
    // value 3.
    bytes.I32(1).Value(uint32_t(0x04030201));               // colour 32
    bytes.I32(1).Value(uint32_t(0xF0));                     // layer mask
    bytes.I32(1).I32(1);                                    // int modes
    bytes.I32(1).Value(uint8_t(1)).Align();                 // byte modes
    // One curve with one key at time 0 with value 4, followed by the two modes and the rotation
    // order.
    bytes.I32(1).I32(1).Floats({0, 4, 0, 0}).I32(2).I32(2).I32(4); // curves
    bytes.I32(0);                                           // gradients
    bytes.I32(1).I32(1).I32(2).I32(3).I32(4);               // offsets
    // AllArrays needs 10 for styles, references, inners, payloads and its six lists; AllLists ends
    // after the first four and needs 4. A wrong number would move the last int.
    for (int field = 0; field < emptyAfter; ++field)
        bytes.I32(0);
    return bytes.I32(0);
}
} // namespace

TEST(ScriptFieldRead, PlainArraysOfEveryKind)
{
    Ref<AllArrays> object = SR::New<AllArrays>();
    // The remaining arrays and lists empty.
    const StoredBytes bytes = EveryKindElementBytes(10);

    const ReadResult result = ReadFields(object.Get(), bytes);
    EXPECT_EQ(result.consumed, bytes.Size());
    EXPECT_FALSE(result.corrupted);

    uint8_t bools[3];
    // Copied as bytes, because a bool that still held 2 could pass a plain comparison with true.
    std::memcpy(bools, object->m_Bools->Data(), 3);
    EXPECT_EQ(bools[1], 1);
    EXPECT_EQ(bools[2], 1);
    EXPECT_EQ(object->m_Chars->Data()[0], u'q');
    EXPECT_EQ(object->m_SBytes->Data()[0], -1);
    // A stored count of 0 gives an array of length 0, not a null field.
    EXPECT_EQ(object->m_Bytes->GetLength(), 0);
    EXPECT_EQ(object->m_Shorts->Data()[0], -2);
    EXPECT_EQ(object->m_UShorts->Data()[0], 65000);
    EXPECT_EQ(object->m_Ints->Data()[1], 4);
    EXPECT_EQ(object->m_UInts->Data()[0], 5u);
    EXPECT_EQ(object->m_Longs->Data()[0], -6);
    EXPECT_EQ(object->m_ULongs->Data()[0], 7u);
    EXPECT_EQ(object->m_Floats->Data()[0], 8.5f);
    EXPECT_EQ(object->m_Doubles->Data()[0], 9.5);
    EXPECT_EQ(ToText(object->m_Strings->Data()[0]), "ab");
    ASSERT_FALSE(object->m_Strings->Data()[1].IsNull());
    EXPECT_EQ(object->m_Vector3s->Data()[0].z, 3);
    EXPECT_EQ(object->m_Vector2s->Data()[0].y, 2);
    EXPECT_EQ(object->m_Vector4s->Data()[0].w, 4);
    EXPECT_EQ(object->m_Rects->Data()[0].m_Width, 3);
    EXPECT_EQ(object->m_Quaternions->Data()[0].w, 1);
    EXPECT_EQ(object->m_Matrices->Data()[0].m01, 1);
    EXPECT_EQ(object->m_Matrices->Data()[0].m23, 23);
    EXPECT_EQ(object->m_Bounds->Data()[0].m_Extents.z, 6);
    EXPECT_EQ(object->m_Colors->Data()[0].g, 0.25f);
    EXPECT_EQ(object->m_Color32s->Data()[0].b, 3);
    EXPECT_EQ(object->m_Masks->Data()[0].m_Mask, 0xF0u);
    EXPECT_EQ(object->m_IntModes->Data()[0], IntMode::Driving);
    EXPECT_EQ(object->m_ByteModes->Data()[0], ByteMode::High);
    EXPECT_EQ(NativeOf<AnimationCurve>(object->m_Curves->Data()[0])->GetKey(0).value, 4);
    EXPECT_EQ(object->m_Gradients->GetLength(), 0);
    EXPECT_EQ(*NativeOf<RectOffset>(object->m_Offsets->Data()[0]), (RectOffset{1, 2, 3, 4}));

    // Without an object to read into, the same bytes are still consumed, to the last field.
    MemoryCacheReader source(bytes.Bytes());
    BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, bytes.Size());
    // Each count has to be followed even with nowhere to put the elements, down to the strings and
    // the keys inside the curve.
    TransferScriptFields(transfer, nullptr, AllArrays::StaticClass(), nullptr);
    EXPECT_EQ(transfer.GetCachedReader().GetPosition(), bytes.Size());
    EXPECT_FALSE(transfer.IsCorrupted());
}

TEST(ScriptFieldCache, TwoThreadsReadingTheFirstObjectsOfAClassInstallOneCache)
{
    MonoScriptCache* record = AcquireScriptCache(FiftyFields::StaticClass(), false, nullptr);
    // The record must start without a cache, or the threads would find one ready and have nothing
    // to compete for.
    ASSERT_EQ(record->fieldCommandCache.load(), nullptr);
    StoredBytes bytes;
    for (int field = 0; field < 200; ++field)
        bytes.I32(0);

    // A starting gate. Each thread first attaches and makes its object and then spins until both
    // have counted themselves, so that the two reads begin as close together as possible.
    std::atomic<int> ready{0};
    // Each thread writes only its own slot, and the slots are read after both joins, so they need
    // no lock.
    const ScriptFieldCommandArray* seen[2] = {};
    auto readFirstObject = [&](int index) {
        // The thread is attached before it makes a managed object.
        ScriptingThread* thread = ScriptingThreadAttach(ScriptingGetDomain());
        Ref<FiftyFields> object = SR::New<FiftyFields>();
        ready.fetch_add(1);
        while (ready.load() < 2)
        {
        }
        // Both threads may build a list in this read, as neither finds one at first. The request
        // after it shows which one the record handed out.
        ReadFields(object.Get(), bytes.Bytes(), 0, record);
        bool reported = false;
        seen[index] = GetCachedScriptFieldCommands(record, kScriptFieldBinaryRead, reported);
        ScriptingThreadDetach(thread);
    };
    std::thread first(readFirstObject, 0);
    std::thread second(readFirstObject, 1);
    first.join();
    second.join();

    ScriptFieldCommandCache* installed = record->fieldCommandCache.load();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    // The list that both threads saw belongs to the cache now held by the record, and not to one
    // that was built at the same time and given up.
    EXPECT_EQ(seen[0], FindScriptFieldCommandList(installed, kScriptFieldBinaryRead));
    // The record's last holder frees the cache with it.
    record->Release();
}

namespace
{
// Reads a script object's fields on the loading thread, as the persistent manager's reads do.
class ScriptReadOperation final : public PreloadManagerOperation
{
public:
    // Keeps a plain pointer. The test's own reference keeps the receiver alive until the operation
    // has run.
    explicit ScriptReadOperation(Receiver* target) : m_Target(target) {}

    void RunOnLoadingThread() override
    {
        // Zeroed, so that it is a valid empty string if the name cannot be had.
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        thread = name;
        attached = ScriptingThreadCurrent() != nullptr;
        // 3 goes to the payload's value and 4 to m_Later, which the test looks for in the fields
        // and in the events.
        ReadFields(m_Target, StoredBytes().I32(3).I32(4).Bytes(), kLoadPathRead);
    }

    // Written on the loading thread and read by the test after it has waited for the operation.
    std::string thread;
    bool attached = false;

private:
    Receiver* m_Target;
};
} // namespace

TEST(ScriptFieldRead, TheLoadingThreadIsAttachedAndRunsTheRead)
{
    CallbackEvents().clear();
    Ref<Receiver> object = SR::New<Receiver>();
    auto* operation = new ScriptReadOperation(object.Get());
    PreloadManager& manager = GetPreloadManager();
    manager.QueueOperation(*operation);
    // Has to come before the checks, as the loading thread fills in the results they look at.
    manager.WaitForAllOperations();
    DestroyPreloadManager();
    EXPECT_EQ(operation->thread, "MirelPreload");
    EXPECT_TRUE(operation->attached);
    ASSERT_FALSE(object->m_First.IsNull());
    EXPECT_EQ(object->m_First->m_Value, 3);
    EXPECT_EQ(object->m_Later, 4);
    EXPECT_EQ(CallbackEvents(), (std::vector<std::string>{"payload 3", "receiver later 4"}));
    // Not earlier, because the checks above still read the operation's members.
    operation->Release();
}

TEST(ScriptFieldRead, ASteadyReadAllocatesNoManagedMemory)
{
    // Objects that already hold what the bytes describe: a payload, an array and a list of the
    // stored lengths.
    Ref<Receiver> receiver = SR::New<Receiver>();
    Ref<ByteArrayHolder> holder = SR::New<ByteArrayHolder>();
    const StoredBytes receiverBytes = StoredBytes().I32(1).I32(2);
    // Two bytes with two of padding, then a list with one int, 5.
    const StoredBytes holderBytes = StoredBytes().Hex("02000000 0102 0000 01000000 05000000");
    MonoScriptCache* receiverRecord = AcquireScriptCache(Receiver::StaticClass(), false, nullptr);
    MonoScriptCache* holderRecord = AcquireScriptCache(ByteArrayHolder::StaticClass(), false, nullptr);
    // The first reads create the missing payload, array and list and build the records' command
    // lists. They have to come before the heap size is taken, since only later reads find all of
    // it in place.
    ReadFields(receiver.Get(), receiverBytes.Bytes(), 0, receiverRecord);
    ReadFields(holder.Get(), holderBytes.Bytes(), 0, holderRecord);

    const int64_t before = SR::RuntimeApiGetUsedHeapSize();
    // Repeated so that even a small allocation in each read would add up in the heap size.
    for (int read = 0; read < 100; ++read)
    {
        ReadFields(receiver.Get(), receiverBytes.Bytes(), 0, receiverRecord);
        ReadFields(holder.Get(), holderBytes.Bytes(), 0, holderRecord);
    }
    EXPECT_EQ(SR::RuntimeApiGetUsedHeapSize(), before);
    // Shows that the reads did their work and were not merely cheap because they stopped early.
    EXPECT_EQ(holder->m_List->Count(), 1);
    receiverRecord->Release();
    holderRecord->Release();
}

// Calls the native types' own TransferRead, without a script object or a command list, so the
// limits checked here belong to the native reads themselves.
TEST(ScriptFieldRead, NativeReadsHoldTheirCountsToTheData)
{
    LogCapture quiet;
    struct Case
    {
        const char* name;
        const char* hex;
        int keys;
        bool corrupted;
    };
    // The key count, keys of 16 bytes, then the wrap modes and the rotation order.
    const Case curves[] = {
        {"one key", "01000000 0000803f 00000040 00000000 00000000 01000000 01000000 04000000", 1, false},
        {"negative count", "ffffffff 01000000 01000000 04000000", 0, true},
        {"count beyond the data keeps the keys that are there",
         "ffffff7f 0000803f 00000040 00000000 00000000 01000000 01000000 04000000", 1, true},
    };
    // 0000803f and 00000040 are the floats 1 and 2, so the key has time 1 and value 2. In the last
    // case 28 bytes follow the count; at 16 bytes a key that is one whole key, and the remaining
    // 12 do not make a second.
    for (const Case& c : curves)
    {
        SCOPED_TRACE(c.name);
        const StoredBytes bytes = StoredBytes().Hex(c.hex);
        MemoryCacheReader source(bytes.Bytes());
        BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
        transfer.Init(source, 0, bytes.Size());
        AnimationCurve curve;
        curve.TransferRead(transfer);
        EXPECT_EQ(curve.GetKeyCount(), c.keys);
        EXPECT_EQ(transfer.IsCorrupted(), c.corrupted);
        if (c.keys == 1)
        {
            // The key that was kept has to be read properly, even when the count was wrong.
            EXPECT_EQ(curve.GetKey(0).value, 2.0f);
        }
    }

    // A style name of a negative length reads as empty, and the rest as zeros.
    const StoredBytes style = StoredBytes().Hex("f0ffffff 41424344");
    // f0ffffff is a length of -16. Four bytes follow it, too few for the rest of a style in any
    // case.
    MemoryCacheReader source(style.Bytes());
    BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, style.Size());
    GUIStyle native;
    // Set beforehand, so that an empty name afterwards must come from the read and not from the
    // constructor.
    native.m_Name = "kept?";
    native.TransferRead(transfer);
    EXPECT_TRUE(transfer.IsCorrupted());
    EXPECT_EQ(native.m_Name, "");
    EXPECT_EQ(native.m_FontSize, 0);
}

TEST(ScriptFieldRead, ListsOfEveryKind)
{
    // The bytes are those used for AllArrays apart from the number of empty containers at the end,
    // since a list is stored just as an array is: count, elements, padding.
    Ref<AllLists> object = SR::New<AllLists>();
    // The remaining lists (styles, references, inners, payloads) empty.
    const StoredBytes bytes = EveryKindElementBytes(4);
    const ReadResult result = ReadFields(object.Get(), bytes);
    EXPECT_EQ(result.consumed, bytes.Size());
    EXPECT_FALSE(result.corrupted);

    EXPECT_EQ(object->m_Bools->Count(), 3);
    uint8_t bools[3];
    // begin() points to the first element and the elements lie side by side, so the three bools
    // can be copied in one go.
    std::memcpy(bools, object->m_Bools->begin(), 3);
    EXPECT_EQ(bools[1], 1);
    EXPECT_EQ((*object->m_Chars)[0], u'q');
    EXPECT_EQ((*object->m_SBytes)[0], -1);
    // A list with a stored count of 0 exists and is empty.
    EXPECT_EQ(object->m_Bytes->Count(), 0);
    EXPECT_EQ((*object->m_Shorts)[0], -2);
    EXPECT_EQ((*object->m_UShorts)[0], 65000);
    EXPECT_EQ((*object->m_Ints)[1], 4);
    EXPECT_EQ((*object->m_UInts)[0], 5u);
    EXPECT_EQ((*object->m_Longs)[0], -6);
    EXPECT_EQ((*object->m_ULongs)[0], 7u);
    EXPECT_EQ((*object->m_Floats)[0], 8.5f);
    EXPECT_EQ((*object->m_Doubles)[0], 9.5);
    EXPECT_EQ(ToText((*object->m_Strings)[0]), "ab");
    EXPECT_EQ((*object->m_Vector3s)[0].z, 3);
    EXPECT_EQ((*object->m_Vector2s)[0].y, 2);
    EXPECT_EQ((*object->m_Vector4s)[0].w, 4);
    EXPECT_EQ((*object->m_Rects)[0].m_Width, 3);
    EXPECT_EQ((*object->m_Quaternions)[0].w, 1);
    EXPECT_EQ((*object->m_Matrices)[0].m23, 23);
    EXPECT_EQ((*object->m_Bounds)[0].m_Extents.z, 6);
    EXPECT_EQ((*object->m_Colors)[0].g, 0.25f);
    EXPECT_EQ((*object->m_Color32s)[0].b, 3);
    EXPECT_EQ((*object->m_Masks)[0].m_Mask, 0xF0u);
    EXPECT_EQ((*object->m_IntModes)[0], IntMode::Driving);
    EXPECT_EQ((*object->m_ByteModes)[0], ByteMode::High);
    EXPECT_EQ(NativeOf<AnimationCurve>((*object->m_Curves)[0])->GetKey(0).value, 4);
    EXPECT_EQ(object->m_Gradients->Count(), 0);
    EXPECT_EQ(*NativeOf<RectOffset>((*object->m_Offsets)[0]), (RectOffset{1, 2, 3, 4}));
    EXPECT_EQ(object->m_Payloads->Count(), 0);
}
