#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"
#include "Tests/Runtime/Mono/ScriptFieldTestWrite.h"
#include "Tests/Runtime/Mono/StoredBytes.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace FieldTestGame;
namespace SR = Mirel::ScriptRuntime;

namespace
{
struct SwappedResult
{
    uint64_t consumed = 0;
    bool corrupted = false;
};

SwappedResult ReadSwapped(System::Object* object, const StoredBytes& bytes, MonoScriptCache* record = nullptr)
{
    MemoryCacheReader source(bytes.Bytes());
    SwappedBinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, bytes.Size());
    TransferScriptFields(transfer, object, ScriptingObjectGetClass(object), record);
    return {transfer.GetCachedReader().GetPosition(), transfer.IsCorrupted()};
}

} // namespace

TEST(ScriptFieldSwappedRead, EveryKindReadsAsTheNativeOrderRead)
{
    GameObject& target = CreateGameObject("Target", nullptr);
    const StoredBytes bigEndian = AllKindsBytes(target.GetInstanceID(), 0, true);
    Ref<AllKinds> object = SR::New<AllKinds>();
    const SwappedResult result = ReadSwapped(object.Get(), bigEndian);
    EXPECT_EQ(result.consumed, bigEndian.Size());
    EXPECT_FALSE(result.corrupted);
    // Written in native order, the fields give the native-order fixture byte for byte.
    const StoredBytes native = AllKindsBytes(target.GetInstanceID(), 0);
    EXPECT_EQ(WriteScriptFields(object.Get()), std::vector<uint8_t>(native.Bytes().begin(), native.Bytes().end()));
}

TEST(ScriptFieldSwappedRead, StoredValuesOfTheOtherByteOrder)
{
    // A byte, a short at a multiple of 4 and an int, each taking 4 bytes.
    Ref<SmallLayout> small = SR::New<SmallLayout>();
    EXPECT_EQ(ReadSwapped(small.Get(), StoredBytes().Hex("7F 000000  0001 0000  00000001")).consumed, 12u);
    EXPECT_EQ(small->m_Byte, 0x7F);
    EXPECT_EQ(small->m_Short, 1);
    EXPECT_EQ(small->m_Int, 1);

    // The arrays up to the gradients, most of them empty.
    Ref<AllArrays> arrays = SR::New<AllArrays>();
    StoredBytes bytes(true);
    bytes.I32(0).I32(0).I32(0);                    // bools, chars, sbytes
    bytes.I32(3).Hex("01 02 03").Align();          // bytes
    for (int i = 0; i < 7; ++i)                    // shorts to floats
        bytes.I32(0);
    bytes.I32(1).Hex("3F F0 00 00 00 00 00 00");   // doubles
    bytes.I32(2).String("ab").String("c");         // strings
    for (int i = 0; i < 8; ++i)                    // vectors to colours
        bytes.I32(0);
    bytes.I32(1).Hex("11 22 33 44");               // colour 32
    bytes.I32(0).I32(0).I32(0).I32(0);             // masks, modes, curves
    bytes.I32(1);                                  // one gradient of one colour key
    for (int key = 0; key < 8; ++key)
        bytes.Rgba(0xFF0000FF);
    for (int time = 0; time < 16; ++time)
        bytes.Value(uint16_t(0));
    bytes.Value(uint8_t(1)).Value(uint8_t(2)).Align();
    const SwappedResult result = ReadSwapped(arrays.Get(), bytes);
    EXPECT_TRUE(result.corrupted); // The later arrays are missing.
    ASSERT_EQ(arrays->m_Bytes->GetLength(), 3);
    EXPECT_EQ(arrays->m_Bytes->Data()[2], 3);
    EXPECT_EQ(arrays->m_Doubles->Data()[0], 1.0);
    EXPECT_EQ(SR::ToUTF8(arrays->m_Strings->Data()[1].Get()), "c");
    const E::Color32 color = arrays->m_Color32s->Data()[0];
    EXPECT_EQ(color.r, 0x11);
    EXPECT_EQ(color.g, 0x22);
    EXPECT_EQ(color.b, 0x33);
    EXPECT_EQ(color.a, 0x44);
    ASSERT_EQ(arrays->m_Gradients->GetLength(), 1);
    const auto* gradient = static_cast<const Gradient*>(GetScriptWrapperNativeValue(arrays->m_Gradients->Data()[0].GetObject()));
    EXPECT_EQ(gradient->m_NumColorKeys, 2);
}

TEST(ScriptFieldSwappedRead, StoredCountsAreHeldToTheData)
{
    struct Case
    {
        const char* name;
        const char* bytes;
        int32_t length;
    };
    const Case cases[] = {
        {"negative", "FFFFFFFF 00000000", 0},
        {"beyond the data", "7FFFFFFF 01 02 03 04", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ByteArrayHolder> object = SR::New<ByteArrayHolder>();
        const SwappedResult result = ReadSwapped(object.Get(), StoredBytes().Hex(c.bytes));
        EXPECT_TRUE(result.corrupted);
        ASSERT_FALSE(object->m_Bytes.IsNull());
        EXPECT_LE(object->m_Bytes->GetLength(), c.length);
    }
}

TEST(ScriptFieldSwappedRead, TheListIsBuiltForEveryObject)
{
    // The cycle's list reports its depth limit each time it is built.
    LogCapture log;
    MonoScriptCache* record = AcquireScriptCache(Cycle::StaticClass(), false, nullptr);
    Ref<Cycle> object = SR::New<Cycle>();
    ReadSwapped(object.Get(), StoredBytes(), record);
    ReadSwapped(object.Get(), StoredBytes(), record);
    EXPECT_EQ(CountOf(log.Text(), "Serialization depth limit exceeded at 'Game::CycleB'."), 2u) << log.Text();
    record->Release();
}
