/*
 * Pins down the stored form of the save model's small values and headers, mostly as exact hex
 * text, and the conversions behind them. The first tests check the numeric types alone: half
 * floats, packed colors, quaternions and the checked integer. The later ones send objects through
 * the serializer with the shared helpers, then read them back or expect a ProtoException. The
 * global environment starts the script runtime before the first test, which the tests that create
 * managed objects depend on.
 */
#include "Game/Framework/Utilities/Math/HalfFloat.h"
#include "Tests/Game/Persistence/SaveModelTestRuntime.h"
#include "Tests/Game/Persistence/SaveModelTestSupport.h"

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace
{
using namespace save_model_test;
using namespace Game::Persistence;

class SaveModelEnvironment : public testing::Environment
{
public:
    void SetUp() override { StartSaveModelRuntime(); }
};
// The variable exists for its initializer, which registers the environment before main; SetUp
// itself runs later, when the tests start. GoogleTest owns the object and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SaveModelEnvironment);

TEST(HalfFloatTest, FromFloatRoundsHalfAwayFromZeroAndSaturatesOnlyByRounding)
{
    struct Case
    {
        float value;
        uint16_t bits;
    };
    // Neighbouring halves are 2^-10 apart just above 1, so 1 + 2^-11 is a tie. The largest finite
    // half is 65504 and the next step would be 65536, so 65520 is their midpoint; it and
    // everything up to 65536 stays at 7BFF, and infinity begins at 65536. At the small end 2e-8
    // lies below 2^-25, about 2.98e-8, and becomes zero.
    const Case cases[] = {
        {1.0f, 0x3C00},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01}, // the tie rounds up
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7BFF}, // rounds to 65536, but only by rounding
        {65535.0f, 0x7BFF},
        {65536.0f, 0x7C00},
        {3.4e38f, 0x7C00},
        // The largest floats of either sign are infinite, not the NaN pattern 0x7FFF.
        {std::numeric_limits<float>::max(), 0x7C00},
        {std::numeric_limits<float>::lowest(), 0xFC00},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {-0.0f, 0x8000},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0001}, // halfway to the smallest subnormal rounds up
        {std::ldexp(1.0f, -26), 0x0000},
        {2e-8f, 0x0000},
        {-2.0f, 0xC000},
        {std::bit_cast<float>(0x7FC00000u), 0x7E00}, // a quiet NaN stays one
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tarnwell::HalfFloat::FromFloat(c.value), c.bits) << c.value;

    // As stored: field 1 holds the infinities' bits, which read back as infinities.
    for (const float value : {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()})
    {
        const HalfFloat half = HalfFloat::FromFloat(value);
        const Bytes bytes = WriteMessage(SaveModelTypeKey::HalfFloat, Mirel::ScriptRuntime::RuntimeApiObjectBox(HalfFloat::StaticClass(), &half));
        // The infinity's bits go out as a varint, seven at a time from the low end: 7C00 is 31744,
        // giving 80, F8 and 01. The sign bit of FC00 only changes the last byte, to 03.
        EXPECT_EQ(Hex(bytes), value > 0 ? "08 80 F8 01" : "08 80 F8 03");
        const Ref<System::Object> read = ReadMessage(SaveModelTypeKey::HalfFloat, bytes);
        const HalfFloat& back = *static_cast<HalfFloat*>(Mirel::ScriptRuntime::RuntimeApiObjectUnbox(read.Get()));
        EXPECT_EQ(back.ToFloat(), value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
    }
}

TEST(HalfFloatTest, ToFloatIsExactAndInvertsFromFloatOnEveryFiniteHalf)
{
    EXPECT_EQ(Tarnwell::HalfFloat::ToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(Tarnwell::HalfFloat::ToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(Tarnwell::HalfFloat::ToFloat(0x7C00), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Tarnwell::HalfFloat::ToFloat(0xFC00), -std::numeric_limits<float>::infinity());
    // Compared as bits because 0.0f == -0.0f, so a lost sign would pass a float comparison.
    EXPECT_EQ(std::bit_cast<uint32_t>(Tarnwell::HalfFloat::ToFloat(0x8000)), 0x80000000u);
    for (uint32_t bits = 0; bits <= 0xFFFF; ++bits)
    {
        // An exponent of all ones marks infinities and NaNs, which are not finite. The other 63488
        // patterns, subnormals and both zeros included, must come back bit for bit.
        if ((bits & 0x7C00) == 0x7C00)
            continue;
        const float value = Tarnwell::HalfFloat::ToFloat(static_cast<uint16_t>(bits));
        ASSERT_EQ(Tarnwell::HalfFloat::FromFloat(value), bits) << std::hex << bits;
    }
}

TEST(CompactValueTest, ConversionsFollowTheirRounding)
{
    const CompressedQuaternion identity = CompressedQuaternion::FromQuaternion(MirelEngine::Quaternion{0, 0, 0, 1});
    EXPECT_EQ(identity.w, 32767);
    // The OR is zero only when all three parts are.
    EXPECT_EQ(identity.x | identity.y | identity.z, 0);
    // The input has length sqrt(2), so the expected value holds only if the conversion normalizes
    // first. It also tells rounding from truncation, which would give -23169.
    const CompressedQuaternion half = CompressedQuaternion::FromQuaternion(MirelEngine::Quaternion{-1, 1, 0, 0});
    EXPECT_EQ(half.x, -23170); // 32767 / sqrt(2) = 23169.77
    EXPECT_FLOAT_EQ(identity.ToQuaternion().w, 32767 * 3.0518509e-05f);

    const PackedColor packed = PackedColor::FromColor(MirelEngine::Color{0.5f, 1.7f, -0.2f, 1.0f});
    // 0.5 * 255 is 127.5, which rounds up to 128. The next two parts lie outside 0 to 1 and are
    // clamped to the ends of the byte.
    EXPECT_EQ(packed.r, 128);
    EXPECT_EQ(packed.g, 255);
    EXPECT_EQ(packed.b, 0);
    EXPECT_EQ(packed.a, 255);
    // Red is the lowest byte of the word.
    EXPECT_EQ(PackedColor::FromWord(0x44332211u).r, 0x11);
    EXPECT_EQ(PackedColor::FromWord(0x44332211u).ToWord(), 0x44332211u);

    const MirelEngine::Vector3 point = New<Vector2Record>(1.5f, -2.0f)->ToVector3();
    EXPECT_EQ(point.z, 0.0f);
    EXPECT_EQ(HalfVector3::FromFloats(1, 2, 3).ToVector3().y, 2.0f);
}

TEST(CheckedIntValueTest, HoldsItsValueAndSeesAChangeOfAnySingleWord)
{
    // The fixed seed makes every run test the same values and changes.
    std::mt19937 random(7);
    for (int32_t value : {0, 1, -1, 250, INT32_MIN, INT32_MAX, static_cast<int32_t>(random()), static_cast<int32_t>(random())})
    {
        Ref<CheckedIntValue> checked = New<CheckedIntValue>(value);
        int32_t read = 12345;
        ASSERT_TRUE(checked->TryGet(read));
        EXPECT_EQ(read, value);
        int32_t* words[] = {&checked->word1, &checked->word2, &checked->word3};
        for (int32_t* word : words)
        {
            // Setting the lowest bit keeps the random change from being zero, which would leave
            // the word as it was and let TryGet rightly succeed.
            for (uint32_t change : {1u, 0x80000000u, 0xFFFFFFFFu, static_cast<uint32_t>(random()) | 1u})
            {
                // The word is put back after each change, so exactly one word is wrong at a time.
                const int32_t kept = *word;
                *word = static_cast<int32_t>(static_cast<uint32_t>(kept) ^ change);
                EXPECT_FALSE(checked->TryGet(read)) << value << " " << change;
                *word = kept;
            }
        }
    }
    // Starts at -1 so that a TryGet that returns true without storing anything shows up.
    int32_t fresh = -1;
    EXPECT_TRUE(New<CheckedIntValue>()->TryGet(fresh));
    EXPECT_EQ(fresh, 0);
}

TEST(SaveModelBytesTest, TheOnePartBridgeIsItsThirtyThreeBytes)
{
    Ref<BridgeRecord> bridge = New<BridgeRecord>();
    bridge->parts->Add(New<BridgePartRecord>(BridgePartKind::Kind1, BridgePartFlag::Cleared, 0.0f, 2.0f, 1.5f, 2.0f));
    const Bytes bytes = WriteStream(SaveModelTypeKey::BridgeFileHeader, New<BridgeFileHeader>(), SaveModelTypeKey::BridgeRecord, bridge.Get());
    // The first four bytes are the empty header's length, the next four the root's, 25, low byte
    // first. Then comes field 1 with 23 bytes of part: the kind, the start, the end and the flag,
    // 2. The start takes only five bytes because its x is 0 and left out; 00 00 00 40 is its y,
    // 2.0.
    EXPECT_EQ(Hex(bytes), "00 00 00 00 19 00 00 00 0A 17 08 01 12 05 15 00 00 00 40 1A 0A 0D 00 00 C0 3F 15 00 00 00 40 20 02");

    Ref<BridgeRecord> read = ReadStream<BridgeRecord>(SaveModelTypeKey::BridgeFileHeader, SaveModelTypeKey::BridgeRecord, bytes);
    ASSERT_EQ(read->parts->Count(), 1);
    Ref<BridgePartRecord> part = (*read->parts)[0];
    EXPECT_EQ(part->kind, BridgePartKind::Kind1);
    EXPECT_EQ(part->flag, BridgePartFlag::Cleared);
    EXPECT_EQ(part->start->x, 0.0f);
    EXPECT_EQ(part->end->x, 1.5f);
    EXPECT_EQ(part->end->y, 2.0f);

    const Bytes empty = WriteStream(SaveModelTypeKey::BridgeFileHeader, New<BridgeFileHeader>(), SaveModelTypeKey::BridgeRecord, New<BridgeRecord>());
    // Two lengths of zero. A root of length zero is still an object, with an empty list, unlike a
    // stream that stops before the root's length.
    EXPECT_EQ(empty, Bytes(8, 0));
    EXPECT_EQ(ReadStream<BridgeRecord>(SaveModelTypeKey::BridgeFileHeader, SaveModelTypeKey::BridgeRecord, empty)->parts->Count(), 0);
    // No bytes where a length is expected: no object, no failure.
    EXPECT_TRUE(ReadStream<BridgeRecord>(SaveModelTypeKey::BridgeFileHeader, SaveModelTypeKey::BridgeRecord, Bytes(4, 0)).IsNull());
}

TEST(SaveModelBytesTest, HeadersWriteTheirVersionAndRefuseOtherValues)
{
    EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::ProfileFileHeader, New<ProfileFileHeader>())), "08 01");
    EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::ReplayFileHeader, New<ReplayFileHeader>())), "08 01");
    // An empty message leaves the version that a new header starts with.
    EXPECT_EQ(Read<ProfileFileHeader>(SaveModelTypeKey::ProfileFileHeader, {})->version, ProfileFormatVersion::Version1);
    // The tag A8 01 is 40 + 128 = 168, which is field 21 as a varint.
    EXPECT_EQ(Read<BridgeFileHeader>(SaveModelTypeKey::BridgeFileHeader, B({0xA8, 0x01, 0x05}))->mode, BridgeHeaderMode::Mode5);

    struct Case
    {
        SaveModelTypeKey key;
        Bytes bytes;
    };
    const Case unreadable[] = {
        {SaveModelTypeKey::BridgeFileHeader, B({0xA8, 0x01, 0x02})}, // mode 2 is no member
        {SaveModelTypeKey::BridgeFileHeader, B({0xA8, 0x01, 0x00})}, // nor is 0, when present
        {SaveModelTypeKey::ProfileFileHeader, B({0x08, 0x02})},
        {SaveModelTypeKey::ReplayFileHeader, B({0x08, 0x00})},
    };
    for (const Case& c : unreadable)
        EXPECT_EQ(FailureOf([&] { ReadMessage(c.key, c.bytes); }), "ProtoException") << Hex(c.bytes);

    Ref<BridgeFileHeader> header = New<BridgeFileHeader>();
    // The cast makes a value that is no member of the enum, so the writer has to check it as the
    // reader does.
    header->mode = static_cast<BridgeHeaderMode>(2);
    EXPECT_EQ(FailureOf([&] { WriteMessage(SaveModelTypeKey::BridgeFileHeader, header.Get()); }), "ProtoException");
}

template <class T>
System::Object* Boxed(const T& value)
{
    return Mirel::ScriptRuntime::RuntimeApiObjectBox(Mirel::ScriptRuntime::ResolveClass<T>(), &value);
}

TEST(SaveModelBytesTest, CompactValuesAreAlwaysWrittenAndOmitOnlyZeroParts)
{
    // A half is judged by its bits: -0.0 is 8000, not zero, and is written as 80 80 02. The float
    // field of Vector2Record below drops its -0.0 instead.
    EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::HalfFloat, Boxed(HalfFloat::FromFloat(-0.0f)))), "08 80 80 02");
    EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::HalfFloat, Boxed(HalfFloat::FromFloat(0.0f)))), "");
    // Each of the three parts is written as a message of length 0, although all of them are zero.
    EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::HalfVector3, Boxed(HalfVector3{}))), "0A 00 12 00 1A 00");
    EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::CompressedQuaternion,
                               Boxed(CompressedQuaternion::FromQuaternion(MirelEngine::Quaternion{0, 0, 0, 1})))),
              "20 FF FF 01");
    // A negative number is sign-extended to 64 bits before it is written, so -1 takes ten bytes
    // after its tag.
    EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::CompressedQuaternion, Boxed(CompressedQuaternion{-1, 0, 0, 0}))),
              "08 FF FF FF FF FF FF FF FF FF 01");
    // -0.0 is omitted like 0, NaN is written.
    EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::Vector2Record, New<Vector2Record>(-0.0f, std::nanf("")))), "15 00 00 C0 7F");
    EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::ScaleKeyframe, Boxed(ScaleKeyframe{}))), "0A 00 12 06 0A 00 12 00 1A 00");

    // A compact value read over one the field holds keeps the parts the data leaves out.
    Ref<ParticleRecord> particle = New<ParticleRecord>();
    particle->position = HalfVector3::FromFloats(1, 2, 3);
    particle->color = PackedColor{1, 2, 3, 4};
    // The position holds only y, with an explicit 0, and the color only field 2, with 9. A zero
    // that is present overwrites the 2 held before, while absent parts keep their values.
    Ref<Mirel::ProtoWire::ProtoReader> reader = New<Mirel::ProtoWire::ProtoReader>(ManagedBytes(B({0x0A, 0x04, 0x12, 0x02, 0x08, 0x00, 0x32, 0x02, 0x10, 0x09})));
    New<SaveModelSerializer>()->Deserialize(static_cast<int32_t>(SaveModelTypeKey::ParticleRecord), particle, reader);
    EXPECT_EQ(particle->position.x.ToFloat(), 1.0f);
    EXPECT_EQ(particle->position.y.bits, 0);
    EXPECT_EQ(particle->position.z.ToFloat(), 3.0f);
    EXPECT_EQ(particle->color.r, 1);
    EXPECT_EQ(particle->color.g, 9);
}

TEST(SaveModelBytesTest, NarrowFieldsRefuseNumbersTheyCannotHold)
{
    // The first number is 4 * 2^14 = 65536, one more than 16 bits hold. The second is a
    // sign-extended -1, which an unsigned field refuses.
    for (const Bytes& bytes : {B({0x08, 0x80, 0x80, 0x04}), B({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})})
        EXPECT_EQ(FailureOf([&] { ReadMessage(SaveModelTypeKey::HalfFloat, bytes); }), "ProtoException") << Hex(bytes);
    // AC 02 is 44 + 256 = 300, too large for a byte.
    EXPECT_EQ(FailureOf([&] { ReadMessage(SaveModelTypeKey::PackedColor, B({0x08, 0xAC, 0x02})); }), "ProtoException");
    // 80 80 02 is 32768, one past the largest int16.
    EXPECT_EQ(FailureOf([&] { ReadMessage(SaveModelTypeKey::CompressedQuaternion, B({0x08, 0x80, 0x80, 0x02})); }), "ProtoException");
    // A negative int16 arrives sign-extended and reads back.
    const Bytes minusOne = B({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
    // These are the bytes HalfFloat refused above; a signed field takes them.
    Ref<System::Object> read = ReadMessage(SaveModelTypeKey::CompressedQuaternion, minusOne);
    EXPECT_EQ(static_cast<CompressedQuaternion*>(Mirel::ScriptRuntime::RuntimeApiObjectUnbox(read.Get()))->x, -1);
}
} // namespace
