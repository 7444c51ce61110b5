/*
 * Writes script objects' fields to memory and checks the bytes, either against hand-written hex
 * and fixtures or by reading them into a second object and writing that again. It also checks what
 * a write does to the object itself: which null fields it fills, which it leaves null, and which
 * callbacks it runs. ReadFields supplies the return path, and NativeOf looks behind the managed
 * wrappers that a read creates.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"
#include "Tests/Runtime/Mono/ScriptFieldTestWrite.h"
#include "Tests/Runtime/Mono/StoredBytes.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace script_field_write_tests
{
using namespace FieldTestGame;
namespace SR = Mirel::ScriptRuntime;

namespace
{

// Gives the fixture the same type as WriteScriptFields returns, so the two can be compared
// directly.
std::vector<uint8_t> ToVector(const StoredBytes& bytes)
{
    return std::vector<uint8_t>(bytes.Bytes().begin(), bytes.Bytes().end());
}

// Reads the bytes into the object's fields and answers whether all were consumed without fault.
bool ReadFields(System::Object* object, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, data.size());
    TransferScriptFields(transfer, object, ScriptingObjectGetClass(object), nullptr);
    // Both conditions are needed: the position shows that neither too few nor too many bytes were
    // used, and the corruption flag covers faults that leave the position right.
    return transfer.GetCachedReader().GetPosition() == data.size() && !transfer.IsCorrupted();
}

// The cast is unchecked, so T has to be the native class behind the wrapper, and the wrapper has
// to be non-null for the result to be used.
template <class T>
T* NativeOf(const Ref<System::Object>& wrapper)
{
    return static_cast<T*>(GetScriptWrapperNativeValue(wrapper.GetObject()));
}
} // namespace

TEST(ScriptFieldWrite, SmallValuesAndArraysArePaddedToFour)
{
    Ref<SmallLayout> small = SR::New<SmallLayout>();
    small->m_Byte = 0x11;
    small->m_Short = 0x2233;
    small->m_Int = 0x44556677;
    // Values are little-endian: 0x2233 becomes 33 22 and then two zero bytes. The byte gets three,
    // so each field starts at a multiple of four and the total is 12 bytes.
    EXPECT_EQ(WriteScriptFields(small.Get()), ToVector(StoredBytes().Hex("11 000000  3322 0000  77665544")));

    Ref<ByteArrayHolder> holder = SR::New<ByteArrayHolder>();
    // Three elements make the padding visible: a count of 4 bytes, three bytes of data and one pad
    // byte before the list's count.
    holder->m_Bytes = Array<uint8_t>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        holder->m_Bytes->Data()[i] = uint8_t(i + 1);
    // The null list is a count of 0 and stays null.
    EXPECT_EQ(WriteScriptFields(holder.Get()), ToVector(StoredBytes().Hex("03000000 010203 00  00000000")));
    EXPECT_TRUE(holder->m_List.IsNull());
}

TEST(ScriptFieldWrite, EveryKindWritesTheBytesItWasReadFrom)
{
    GameObject& target = CreateGameObject("Target", nullptr);
    // The Transform field holds no object once read: its reference is written as 0.
    const StoredBytes fixture = AllKindsBytes(target.GetInstanceID(), 0);
    Ref<AllKinds> object = SR::New<AllKinds>();
    // The object has to hold every value before the write is judged, so an incomplete read ends
    // the test here.
    ASSERT_TRUE(ReadFields(object.Get(), ToVector(fixture)));
    EXPECT_EQ(WriteScriptFields(object.Get()), ToVector(fixture));
}

TEST(ScriptFieldWrite, NullWrappersAreWrittenAsNewValuesAndStayNull)
{
    Ref<AllKinds> object = SR::New<AllKinds>();
    const std::vector<uint8_t> bytes = WriteScriptFields(object.Get());
    EXPECT_TRUE(object->m_String.IsNull());
    EXPECT_TRUE(object->m_Curve.IsNull());
    EXPECT_TRUE(object->m_Gradient.IsNull());
    EXPECT_TRUE(object->m_Offsets.IsNull());
    EXPECT_TRUE(object->m_Style.IsNull());
    // A null class-typed nested field is replaced, and kept.
    EXPECT_FALSE(object->m_Payload.IsNull());

    // The bytes are judged by reading them into a fresh object, which has wrappers where the first
    // one still has nulls.
    Ref<AllKinds> copy = SR::New<AllKinds>();
    ASSERT_TRUE(ReadFields(copy.Get(), bytes));
    EXPECT_EQ(SR::ToUTF8(copy->m_String.Get()), "");
    const AnimationCurve& curve = *NativeOf<AnimationCurve>(copy->m_Curve);
    EXPECT_EQ(curve.GetKeyCount(), 0);
    // Null is not written as zeros but as a newly made value: an infinity mode of 2, a rotation
    // order of 4, and below that a style with rich text on and a text alpha of 1.
    EXPECT_EQ(curve.GetPreInfinity(), 2);
    EXPECT_EQ(curve.GetRotationOrder(), 4);
    const GUIStyle& style = *NativeOf<GUIStyle>(copy->m_Style);
    EXPECT_EQ(style.m_Name, "");
    EXPECT_TRUE(style.m_RichText);
    EXPECT_TRUE(style.m_StretchWidth);
    EXPECT_EQ(style.m_Hover.m_TextColor.a, 1.0f);
    EXPECT_EQ(copy->m_Payload->m_Value, 0);
}

TEST(ScriptFieldWrite, OnlyTheCallbackBeforeTheFieldsRuns)
{
    // Drops events of earlier tests from the shared log, since the whole list is compared below.
    CallbackEvents().clear();
    Ref<Receiver> object = SR::New<Receiver>();
    object->m_Later = 3;
    EXPECT_EQ(WriteScriptFields(object.Get()), ToVector(StoredBytes().I32(0).I32(3)));
    // The outer object's callback runs before the nested one's, and no callback follows the write.
    EXPECT_EQ(CallbackEvents(), (std::vector<std::string>{"before receiver", "before payload 0"}));
}

TEST(ScriptFieldWrite, ArraysAndListsWriteWhatTheyRead)
{
    // Every array and list kind with elements: written, read back and written again.
    Ref<AllArrays> object = SR::New<AllArrays>();
    object->m_Ints = Array<int32_t>::New(2);
    // Only the second element is set; the first stays 0, so a write that swapped or skipped
    // elements would show.
    object->m_Ints->Data()[1] = 9;
    object->m_Strings = Array<Ref<System::String>>::New(2);
    object->m_Strings->Data()[0] = System::String::New("a");
    object->m_Curves = Array<Ref<E::AnimationCurve>>::New(1);
    object->m_Styles = Array<Ref<E::GUIStyle>>::New(1);
    object->m_Payloads = Array<Ref<Payload>>::New(2);
    object->m_Inners = Array<Inner>::New(1);
    object->m_Inners->Data()[0].m_A = 5;
    object->m_IntList = List<int32_t>::New();
    object->m_IntList->Add(4);
    object->m_Last = 77;
    const std::vector<uint8_t> first = WriteScriptFields(object.Get());
    // Null elements of nested classes are replaced; null wrapper elements are not.
    EXPECT_FALSE(object->m_Payloads->Data()[1].IsNull());
    // The curve element is written with default values but not stored back, the same rule as for
    // single wrapper fields.
    EXPECT_TRUE(object->m_Curves->Data()[0].IsNull());

    Ref<AllArrays> copy = SR::New<AllArrays>();
    ASSERT_TRUE(ReadFields(copy.Get(), first));
    EXPECT_EQ(copy->m_Ints->Data()[1], 9);
    EXPECT_EQ(SR::ToUTF8(copy->m_Strings->Data()[0].Get()), "a");
    // The second string was null when written. Null and empty give the same bytes, so the
    // difference is lost on reading.
    EXPECT_EQ(SR::ToUTF8(copy->m_Strings->Data()[1].Get()), "");
    EXPECT_EQ(NativeOf<AnimationCurve>(copy->m_Curves->Data()[0])->GetPreInfinity(), 2);
    EXPECT_EQ(copy->m_Payloads->GetLength(), 2);
    EXPECT_EQ(copy->m_Inners->Data()[0].m_A, 5);
    EXPECT_EQ(copy->m_IntList->Count(), 1);
    EXPECT_EQ(copy->m_Last, 77);
    // The copy is not identical to the original, since its null string is now an empty one, yet it
    // has to write exactly the same bytes.
    EXPECT_EQ(WriteScriptFields(copy.Get()), first);
}
} // namespace script_field_write_tests
