#include "Tests/Game/Persistence/SaveModelTestRuntime.h"
#include "Tests/Game/Persistence/SaveModelTestSupport.h"

#include <cmath>

namespace
{
using namespace save_model_test;
using namespace Game::Persistence;

Ref<ProfileModel> ReadProfile(const Bytes& message)
{
    return Read<ProfileModel>(SaveModelTypeKey::ProfileModel, message);
}

TEST(SerializerReferenceTest, AnObjectListedTwiceIsWrittenOnceAndReadBackShared)
{
    Ref<RecordedObject> object = New<RecordedObject>(String::New("car"), RecordedObjectKind::Kind1);
    Ref<ReplayRecord> replay = New<ReplayRecord>();
    replay->objects->Add(object);
    replay->objects->Add(object);
    const Bytes bytes = WriteMessage(SaveModelTypeKey::ReplayRecord, replay.Get());

    // Field 2 of the root: a reference with number 1 (field 2) and the object (field 10) ...
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], 0x12);
    const size_t first = bytes[1];
    EXPECT_EQ(bytes[2], 0x10);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[4], 0x52);
    // ... then the second occurrence: only field 1 with the same number.
    EXPECT_EQ(Hex(Bytes(bytes.begin() + 2 + static_cast<long>(first), bytes.end())), "12 02 08 01");

    Ref<ReplayRecord> read = Read<ReplayRecord>(SaveModelTypeKey::ReplayRecord, bytes);
    ASSERT_EQ(read->objects->Count(), 2);
    EXPECT_EQ((*read->objects)[0].Get(), (*read->objects)[1].Get());
    EXPECT_EQ(Mirel::ScriptRuntime::ToUTF8((*read->objects)[0]->identifier.Get()), "car");
    EXPECT_EQ((*read->objects)[0]->kind, RecordedObjectKind::Kind1);
}

TEST(SerializerReferenceTest, AChildBeforeItsParentWritesTheParentInsideIt)
{
    Ref<RecordedObject> parent = New<RecordedObject>(String::New("root"), RecordedObjectKind::Kind1);
    Ref<RecordedObject> child = New<RecordedObject>(parent);
    EXPECT_EQ(child->kind, RecordedObjectKind::Kind1);
    EXPECT_FALSE(child->get_IsRoot());
    Ref<ReplayRecord> replay = New<ReplayRecord>();
    replay->objects->Add(child);
    replay->objects->Add(parent);
    const Bytes bytes = WriteMessage(SaveModelTypeKey::ReplayRecord, replay.Get());
    Ref<ReplayRecord> read = Read<ReplayRecord>(SaveModelTypeKey::ReplayRecord, bytes);
    ASSERT_EQ(read->objects->Count(), 2);
    EXPECT_EQ((*read->objects)[0]->parent.Get(), (*read->objects)[1].Get());
    EXPECT_TRUE((*read->objects)[1]->get_IsRoot());
    // The parent's own entry is the last four bytes: a reference to number 2.
    EXPECT_EQ(Hex(Bytes(bytes.end() - 4, bytes.end())), "12 02 08 02");
}

TEST(SerializerReferenceTest, BadReferencesFailTheRead)
{
    const Bytes object = Field(10, {});
    const Bytes introduceThree = Field(2, B({0x10, 0x01}) + object) + Field(2, B({0x10, 0x02}) + object) +
                                 Field(2, B({0x10, 0x03}) + object);
    ASSERT_EQ(Read<ReplayRecord>(SaveModelTypeKey::ReplayRecord, introduceThree + Field(2, B({0x08, 0x03})))->objects->Count(), 4);

    const Bytes cases[] = {
        introduceThree + Field(2, B({0x08, 0x07})), // number 7 when 3 were introduced
        Field(2, B({0x08, 0x00})),                  // number 0
        Field(2, object),                           // an object without its number
        Field(2, B({0x10, 0x01})),                  // a number without its object
        Field(2, {}),                               // no object at all
        Field(2, B({0x10, 0x05}) + object),         // numbers are given in order
    };
    for (const Bytes& bytes : cases)
        EXPECT_EQ(FailureOf([&] { ReadMessage(SaveModelTypeKey::ReplayRecord, bytes); }), "ProtoException") << Hex(bytes);

    // A number stands for an object of its field's type only: an entry's number is no bridge.
    Ref<LevelRecord> level = New<LevelRecord>();
    level->entries->Add(New<LevelEntryRecord>());
    const Bytes levelBytes = WriteMessage(SaveModelTypeKey::LevelRecord, level.Get()) + Field(10, B({0x08, 0x01}));
    EXPECT_EQ(FailureOf([&] { ReadMessage(SaveModelTypeKey::LevelRecord, levelBytes); }), "ProtoException");
}

TEST(SerializerReferenceTest, TheCurrentBridgeAmongTheBridgesIsOneSharedObject)
{
    Ref<LevelRecord> level = New<LevelRecord>();
    Ref<BridgeSlotRecord> slot = New<BridgeSlotRecord>();
    slot->id = String::New("slot");
    slot->modifiedTicks = 638000000000000000;
    level->currentBridge = slot;
    level->bridges->Add(slot);
    Ref<ProfileModel> profile = New<ProfileModel>();
    profile->levels->Add(level);
    // A second level numbers on: references count across the whole root message.
    Ref<LevelRecord> other = New<LevelRecord>();
    other->bridges->Add(slot);
    profile->levels->Add(other);

    const Bytes bytes = WriteStream(SaveModelTypeKey::ProfileFileHeader, New<ProfileFileHeader>(), SaveModelTypeKey::ProfileModel, profile.Get());
    Ref<ProfileModel> read = ReadStream<ProfileModel>(SaveModelTypeKey::ProfileFileHeader, SaveModelTypeKey::ProfileModel, bytes);
    Ref<LevelRecord> first = (*read->levels)[0];
    EXPECT_EQ(first->currentBridge.Get(), (*first->bridges)[0].Get());
    EXPECT_EQ((*(*read->levels)[1]->bridges)[0].Get(), first->currentBridge.Get());
    EXPECT_EQ(first->currentBridge->modifiedTicks, 638000000000000000);
}

TEST(SerializerProfileTest, ANewProfileWritesItsCheckedValuesAndAnEmptyStatisticsRecord)
{
    const Bytes bytes = WriteMessage(SaveModelTypeKey::ProfileModel, New<ProfileModel>());
    std::vector<int> fields;
    for (size_t at = 0; at < bytes.size(); at += 2u + bytes[at + 1])
    {
        fields.push_back(bytes[at] >> 3);
        EXPECT_EQ(bytes[at] & 7, 2);
        if ((bytes[at] >> 3) == 8)
        {
            EXPECT_EQ(bytes[at + 1], 0);
        }
    }
    EXPECT_EQ(fields, (std::vector<int>{3, 4, 5, 6, 8, 10, 13}));
    Ref<ProfileModel> read = ReadProfile(bytes);
    int32_t currency = -1;
    EXPECT_TRUE(read->currency->TryGet(currency));
    EXPECT_EQ(currency, 0);
}

TEST(SerializerProfileTest, CheckedValuesWithAWordOfZeroReadBackWhole)
{
    // The values whose first and whose second word is 0: the writer leaves that word out. Read
    // into the profile's own checked value and into a map entry's new one.
    const int32_t values[] = {1513920225, -2131515238};
    for (const int32_t value : values)
    {
        Ref<ProfileModel> profile = New<ProfileModel>();
        profile->currency->Set(value);
        ASSERT_TRUE(profile->currency->word1 == 0 || profile->currency->word2 == 0) << value;
        profile->deviceRewardTotals->Set(String::New("device"), New<CheckedIntValue>(value));
        const Bytes bytes = WriteMessage(SaveModelTypeKey::ProfileModel, profile.Get());
        Ref<ProfileModel> read = ReadProfile(bytes);
        int32_t currency = 0;
        EXPECT_TRUE(read->currency->TryGet(currency)) << value;
        EXPECT_EQ(currency, value);
        ASSERT_EQ(read->deviceRewardTotals->Count(), 1);
        read->deviceRewardTotals->ForEach([value](const Ref<String>&, const Ref<CheckedIntValue>& total) {
            int32_t stored = 0;
            EXPECT_TRUE(total->TryGet(stored)) << value;
            EXPECT_EQ(stored, value);
        });
        EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::ProfileModel, read.Get())), Hex(bytes)) << value;
    }
}

TEST(SerializerProfileTest, UnknownFieldsAreSkippedByWireTypeAndBadOnesFail)
{
    const Bytes known = Field(9, Field(1, B({'k'})) + B({0x10, 0x01}));
    struct Case
    {
        Bytes unknown;
        bool readable;
    };
    const Case cases[] = {
        {B({0x38, 0x96, 0x01}), true},                                     // 7, varint
        {B({0x39, 1, 2, 3, 4, 5, 6, 7, 8}), true},                         // 7, fixed 64
        {B({0x3A, 0x02, 0xFF, 0xFF}), true},                               // 7, length-delimited
        {B({0x3D, 1, 2, 3, 4}), true},                                     // 7, fixed 32
        {B({0x3B, 0x08, 0x01, 0x3C}), true},                               // 7, a group
        {B({0x3E, 0x00}), false},                                          // 7, wire type 6
        {B({0x3F, 0x00}), false},                                          // 7, wire type 7
        {B({0x3C}), false},                                                // an end-group outside a group
        {B({0x00, 0x00}), false},                                          // field number 0
        {B({0x3A, 0x05, 0x00}), false},                                    // a length past the end
        {B({0x39, 1, 2}), false},                                          // cut inside a fixed 64
        {B({0x38, 0x96}), false},                                          // cut inside a varint
    };
    for (const Case& c : cases)
    {
        // The unknown field last, so that a cut one meets the end of the message.
        const Bytes bytes = known + c.unknown;
        if (c.readable)
        {
            Ref<ProfileModel> read = ReadProfile(bytes);
            ASSERT_EQ(read->namedFlags->Count(), 1) << Hex(bytes);
            EXPECT_TRUE((*read->namedFlags)[0]->value);
        }
        else
        {
            EXPECT_EQ(FailureOf([&] { ReadProfile(bytes); }), "ProtoException") << Hex(bytes);
        }
    }
}

TEST(SerializerProfileTest, BoolsMapKeysAndWireTypesAreChecked)
{
    const Bytes entry = Field(12, Field(1, B({'d'})) + Field(2, {}));
    Ref<ProfileModel> one = ReadProfile(entry);
    EXPECT_EQ(one->deviceRewardTotals->Count(), 1);
    const Bytes unreadable[] = {
        Field(9, B({0x10, 0x02})),             // a bool of 2
        entry + entry,                         // a duplicate map key
        Field(12, Field(2, {})),               // an entry without a key
        Field(8, B({0x0D, 0x01, 0x00, 0x00})), // fixed 32 fits an int32 counter, but this one is cut
        Field(2, B({0x18})),                   // a level's stars cut before its value
        B({0x1A, 0x02, 0x0D, 0x00}),           // the currency's word cut
        B({0x1B}),                             // a group start for a message field
        Field(2, B({0x0D, 0, 0, 0, 0})),       // a level's id as a fixed 32
    };
    for (const Bytes& bytes : unreadable)
        EXPECT_EQ(FailureOf([&] { ReadProfile(bytes); }), "ProtoException") << Hex(bytes);

    // Integers convert from fixed widths, floats from 64-bit fixed.
    Ref<ProfileModel> converted = ReadProfile(Field(8, B({0x0D, 0x07, 0x00, 0x00, 0x00, 0x11, 0x03, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(converted->statistics->counter1, 7);
    EXPECT_EQ(converted->statistics->counter2, 3);
    Ref<Vector3Record> point = Read<Vector3Record>(SaveModelTypeKey::Vector3Record, B({0x09, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
    EXPECT_EQ(point->x, 1.5f);
    EXPECT_EQ(FailureOf([&] { ReadMessage(SaveModelTypeKey::Vector3Record, B({0x08, 0x01})); }), "ProtoException");
}

TEST(SerializerProfileTest, DurationsUseTheCoarsestExactScale)
{
    struct Case
    {
        int64_t ticks;
        const char* bytes; // of the duration field, 6
    };
    const Case cases[] = {
        {36 * DurationValue::kTicksPerHour, "32 04 08 48 10 01"},
        {48 * DurationValue::kTicksPerHour, "32 02 08 04"},
        {90 * DurationValue::kTicksPerSecond, "32 05 08 B4 01 10 03"},
        {2 * DurationValue::kTicksPerHour, "32 04 08 04 10 01"},
        {-3 * DurationValue::kTicksPerMinute, "32 04 08 05 10 02"},
        {1500 * DurationValue::kTicksPerMillisecond, "32 05 08 B8 17 10 04"},
        {7, "32 04 08 0E 10 05"},
        {INT64_MAX, "32 04 08 02 10 0F"},
        {INT64_MIN, "32 04 08 01 10 0F"},
        {0, ""},
    };
    for (const Case& c : cases)
    {
        Ref<StatisticsRecord> statistics = New<StatisticsRecord>();
        statistics->totalTime.ticks = c.ticks;
        const Bytes bytes = WriteMessage(SaveModelTypeKey::StatisticsRecord, statistics.Get());
        EXPECT_EQ(Hex(bytes), c.bytes) << c.ticks;
        EXPECT_EQ(Read<StatisticsRecord>(SaveModelTypeKey::StatisticsRecord, bytes)->totalTime.ticks, c.ticks);
    }
    const Bytes unreadable[] = {
        B({0x32, 0x02, 0x10, 0x06}),             // an unknown scale
        B({0x32, 0x04, 0x08, 0x04, 0x10, 0x0F}), // amount 2 of the minimum-or-maximum scale
        B({0x32, 0x02, 0x10, 0x0F}),             // and amount 0
        B({0x32, 0x0D, 0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x10, 0x00}), // days past the range
    };
    for (const Bytes& bytes : unreadable)
        EXPECT_EQ(FailureOf([&] { ReadMessage(SaveModelTypeKey::StatisticsRecord, bytes); }), "ProtoException") << Hex(bytes);
}

// n nested messages: recorded objects through their parent references, each reference and each
// object one level.
Bytes NestedParents(int levels)
{
    Bytes message;
    int depth = levels;
    if (depth % 2 == 1)
    {
        message = Field(10, {}); // an empty game-object track as the innermost level
        --depth;
    }
    int number = depth / 2;
    for (int i = 0; i < depth / 2; ++i)
    {
        // An object (its parent, then the track) inside a reference introducing it.
        const Bytes object = message;
        message = B({0x10, number}) + Field(10, object);
        --number;
        if (i + 1 < depth / 2)
            message = Field(1, message);
    }
    return Field(2, message);
}

TEST(SerializerDepthTest, ReadsStopBeyondTheRecursionLimitAndWritesNeverGoThere)
{
    EXPECT_NO_THROW(ReadMessage(SaveModelTypeKey::ReplayRecord, NestedParents(100)));
    EXPECT_EQ(FailureOf([&] { ReadMessage(SaveModelTypeKey::ReplayRecord, NestedParents(101)); }), "ProtoException");
    // Far deeper than the stack would take without the limit.
    Bytes groups;
    for (int i = 0; i < 200000; ++i)
        groups.push_back(0x3B);
    EXPECT_EQ(FailureOf([&] { ReadMessage(SaveModelTypeKey::ProfileModel, groups); }), "ProtoException");

    Ref<RecordedObject> object = New<RecordedObject>();
    for (int i = 0; i < 60; ++i)
        object = New<RecordedObject>(object);
    Ref<ReplayRecord> replay = New<ReplayRecord>();
    replay->objects->Add(object);
    EXPECT_EQ(FailureOf([&] { WriteMessage(SaveModelTypeKey::ReplayRecord, replay.Get()); }), "ProtoException");
}

TEST(SerializerReplayTest, NewRecordsWriteTheirDefaultsAndReadThemBack)
{
    Ref<RecordedObject> object = New<RecordedObject>();
    EXPECT_FALSE(object->get_HasSamples());
    const Bytes bytes = WriteMessage(SaveModelTypeKey::RecordedObject, object.Get());
    // The empty identifier, both times NaN, ten tracks; the game-object track's empty name and the
    // renderer's always-written lightmap scale and offset.
    EXPECT_EQ(Hex(bytes), "12 00 1D 00 00 C0 7F 25 00 00 C0 7F 52 02 12 00 5A 00 62 00 6A 0A 1A 08 0A 00 12 00 1A 00 22 00 "
                          "72 00 7A 00 82 01 00 8A 01 00 92 01 00 9A 01 00");
    Ref<RecordedObject> read = Read<RecordedObject>(SaveModelTypeKey::RecordedObject, bytes);
    EXPECT_TRUE(std::isnan(read->firstTime));
    EXPECT_EQ(read->renderer->lightmapIndex, 65535);

    object->renderer->lightmapIndex = 0;
    EXPECT_EQ(Read<RecordedObject>(SaveModelTypeKey::RecordedObject, WriteMessage(SaveModelTypeKey::RecordedObject, object.Get()))
                  ->renderer->lightmapIndex,
              0);
}

TEST(SerializerReplayTest, NullParticlesAreLeftOutAndReadParticlesAppend)
{
    Ref<ParticleArray> particles = ParticleArray::New(3);
    particles->Data()[1] = New<ParticleRecord>();
    particles->Data()[1]->randomSeed = 9;
    ParticlesKeyframe keyframe{HalfFloat::FromFloat(0.5f), particles};
    Ref<ParticlesTrack> track = New<ParticlesTrack>();
    track->keyframes->Add(keyframe);
    const Bytes bytes = WriteMessage(SaveModelTypeKey::ParticlesTrack, track.Get());
    Ref<ParticlesTrack> read = Read<ParticlesTrack>(SaveModelTypeKey::ParticlesTrack, bytes);
    ASSERT_EQ(read->keyframes->Count(), 1);
    ASSERT_EQ((*read->keyframes)[0].value->GetLength(), 1);
    EXPECT_EQ((*read->keyframes)[0].value->Data()[0]->randomSeed, 9u);

    // Reading into a keyframe that holds particles puts the new ones after them.
    ParticlesKeyframe held{HalfFloat{}, particles};
    Ref<Mirel::ProtoWire::ProtoReader> reader =
        New<Mirel::ProtoWire::ProtoReader>(ManagedBytes(Field(2, {}) + B({0x0A, 0x00}) + Field(2, B({0x40, 0x05}))));
    Ref<System::Object> boxed = Mirel::ScriptRuntime::RuntimeApiObjectBox(ParticlesKeyframe::StaticClass(), &held);
    Ref<System::Object> merged = New<SaveModelSerializer>()->Deserialize(static_cast<int32_t>(SaveModelTypeKey::ParticlesKeyframe), boxed, reader);
    const ParticlesKeyframe& result = *static_cast<ParticlesKeyframe*>(Mirel::ScriptRuntime::RuntimeApiObjectUnbox(merged.Get()));
    ASSERT_EQ(result.value->GetLength(), 5);
    EXPECT_EQ(result.value->Data()[1].Get(), particles->Data()[1].Get());
    EXPECT_EQ(result.value->Data()[4]->randomSeed, 5u);

    // A null element of a list of records fails instead.
    Ref<BlendShapesTrack> shapes = New<BlendShapesTrack>();
    shapes->shapes->Add(nullptr);
    EXPECT_EQ(FailureOf([&] { WriteMessage(SaveModelTypeKey::BlendShapesTrack, shapes.Get()); }), "ProtoException");
}

TEST(SerializerEntryTest, KeysTypesAndStreamsAreChecked)
{
    using Mirel::ScriptRuntime::TypeOf;
    Ref<SaveModelSerializer> serializer = New<SaveModelSerializer>();
    EXPECT_EQ(SaveModelSerializer::GetKey(TypeOf<BridgePartRecord>()), 0);
    EXPECT_EQ(SaveModelSerializer::GetKey(TypeOf<LevelEntryKind>()), 50);
    EXPECT_EQ(SaveModelSerializer::GetKey(TypeOf<CheckedIntMapEntry>()), 48);
    EXPECT_EQ(SaveModelSerializer::GetKey(TypeOf<SaveModelSerializer>()), -1);

    Ref<Mirel::ProtoWire::ProtoWriter> writer = New<Mirel::ProtoWire::ProtoWriter>();
    serializer->Serialize(51, New<BridgeRecord>(), writer);
    EXPECT_EQ(writer->get_Length(), 0);
    EXPECT_EQ(FailureOf([&] { serializer->Serialize(static_cast<int32_t>(SaveModelTypeKey::BridgeRecord), New<ReplayRecord>(), writer); }),
              "InvalidCastException");
    const HalfFloat half{};
    EXPECT_EQ(FailureOf([&] {
                  serializer->Serialize(static_cast<int32_t>(SaveModelTypeKey::HalfVector3),
                                        Mirel::ScriptRuntime::RuntimeApiObjectBox(HalfFloat::StaticClass(), &half), writer);
              }),
              "InvalidCastException");
    EXPECT_TRUE(ReadMessage(static_cast<SaveModelTypeKey>(-1), B({0x08, 0x01})).IsNull());

    // Through the managed entry by type.
    serializer->SerializeWithLengthPrefix(writer, New<ReplayFileHeader>(), TypeOf<ReplayFileHeader>());
    EXPECT_EQ(Hex(BytesOf(*writer)), "02 00 00 00 08 01");
    Ref<Mirel::ProtoWire::ProtoReader> reader = New<Mirel::ProtoWire::ProtoReader>(writer->ToArray());
    EXPECT_FALSE(serializer->DeserializeWithLengthPrefix(reader, TypeOf<ReplayFileHeader>()).IsNull());
    EXPECT_TRUE(serializer->DeserializeWithLengthPrefix(reader, TypeOf<ReplayRecord>()).IsNull());

    // Cut streams: inside a prefix, and a prefix longer than what follows.
    for (const Bytes& bytes : {B({0x00, 0x00}), B({0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x0A})})
        EXPECT_EQ(FailureOf([&] { ReadStream<BridgeRecord>(SaveModelTypeKey::BridgeFileHeader, SaveModelTypeKey::BridgeRecord, bytes); }),
                  "ProtoException")
            << Hex(bytes);
}

// A replay whose second object fails inside its own message, two levels down, after the first
// object took reference number 1 and the second number 2.
Ref<ReplayRecord> ReplayFailingInside()
{
    Ref<ReplayRecord> replay = New<ReplayRecord>();
    replay->objects->Add(New<RecordedObject>(String::New("car"), RecordedObjectKind::Kind1));
    replay->objects->Add(New<RecordedObject>(String::New("bad"), static_cast<RecordedObjectKind>(7)));
    return replay;
}

Ref<ReplayRecord> ReplaySharingAnObject()
{
    Ref<RecordedObject> object = New<RecordedObject>(String::New("car"), RecordedObjectKind::Kind1);
    Ref<ReplayRecord> replay = New<ReplayRecord>();
    replay->objects->Add(object);
    replay->objects->Add(object);
    return replay;
}

// A failed write takes back its bytes, its nesting and the reference numbers it gave out: more
// failures than the nesting limit leave a writer that writes a nested message as a new one does.
TEST(SerializerEntryTest, AFailedWriteLeavesTheWriterAsItFoundIt)
{
    Ref<SaveModelSerializer> serializer = New<SaveModelSerializer>();
    const int32_t replayKey = static_cast<int32_t>(SaveModelTypeKey::ReplayRecord);
    const Bytes expected = WriteMessage(SaveModelTypeKey::ReplayRecord, ReplaySharingAnObject().Get());

    Ref<Mirel::ProtoWire::ProtoWriter> writer = New<Mirel::ProtoWire::ProtoWriter>();
    for (int i = 0; i <= Mirel::ProtoWire::kRecursionLimit; ++i)
        ASSERT_EQ(FailureOf([&] { serializer->Serialize(replayKey, ReplayFailingInside(), writer); }), "ProtoException") << i;
    EXPECT_EQ(writer->get_Length(), 0);
    // The objects of a failed write have no numbers: written again, they are written in full and
    // fail again, not stood in for by references to bytes that are gone.
    Ref<ReplayRecord> failing = ReplayFailingInside();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(FailureOf([&] { serializer->Serialize(replayKey, failing, writer); }), "ProtoException") << i;
    serializer->Serialize(replayKey, ReplaySharingAnObject(), writer);
    EXPECT_EQ(Hex(BytesOf(*writer)), Hex(expected));

    // After bytes of its own, the writer keeps them and the numbers they gave out: the shared
    // object of the next write is number 2, as on a writer that never failed.
    Ref<Mirel::ProtoWire::ProtoWriter> steady = New<Mirel::ProtoWire::ProtoWriter>();
    serializer->Serialize(replayKey, ReplaySharingAnObject(), steady);
    serializer->Serialize(replayKey, ReplaySharingAnObject(), steady);
    Ref<Mirel::ProtoWire::ProtoWriter> failed = New<Mirel::ProtoWire::ProtoWriter>();
    serializer->Serialize(replayKey, ReplaySharingAnObject(), failed);
    EXPECT_EQ(FailureOf([&] { serializer->Serialize(replayKey, failing, failed); }), "ProtoException");
    EXPECT_EQ(failed->get_Length(), static_cast<int32_t>(expected.size()));
    serializer->Serialize(replayKey, ReplaySharingAnObject(), failed);
    EXPECT_EQ(Hex(BytesOf(*failed)), Hex(BytesOf(*steady)));
}

// A failed length-prefixed write leaves neither its prefix nor its bytes: the records before and
// after it read back in a row and the stream then ends.
TEST(SerializerEntryTest, AFailedLengthPrefixedWriteLeavesTheStreamReadable)
{
    using Mirel::ScriptRuntime::TypeOf;
    Ref<SaveModelSerializer> serializer = New<SaveModelSerializer>();
    Ref<Mirel::ProtoWire::ProtoWriter> writer = New<Mirel::ProtoWire::ProtoWriter>();
    serializer->SerializeWithLengthPrefix(writer, ReplaySharingAnObject(), TypeOf<ReplayRecord>());
    const int32_t good = writer->get_Length();
    EXPECT_EQ(FailureOf([&] { serializer->SerializeWithLengthPrefix(writer, ReplayFailingInside(), TypeOf<ReplayRecord>()); }),
              "ProtoException");
    EXPECT_EQ(writer->get_Length(), good);
    serializer->SerializeWithLengthPrefix(writer, ReplaySharingAnObject(), TypeOf<ReplayRecord>());
    EXPECT_EQ(writer->get_Length(), 2 * good);

    Ref<Mirel::ProtoWire::ProtoReader> reader = New<Mirel::ProtoWire::ProtoReader>(writer->ToArray());
    for (int record = 0; record < 2; ++record)
    {
        Ref<ReplayRecord> read = Mirel::ScriptRuntime::RefCast<ReplayRecord>(
            serializer->DeserializeWithLengthPrefix(reader, TypeOf<ReplayRecord>()));
        ASSERT_FALSE(read.IsNull()) << record;
        ASSERT_EQ(read->objects->Count(), 2) << record;
        EXPECT_EQ((*read->objects)[0].Get(), (*read->objects)[1].Get()) << record;
    }
    EXPECT_TRUE(serializer->DeserializeWithLengthPrefix(reader, TypeOf<ReplayRecord>()).IsNull());

    // A root after a bare message numbers from 1; when it fails, the bare message's numbers stay.
    Ref<Mirel::ProtoWire::ProtoWriter> mixed = New<Mirel::ProtoWire::ProtoWriter>();
    const int32_t replayKey = static_cast<int32_t>(SaveModelTypeKey::ReplayRecord);
    serializer->Serialize(replayKey, ReplaySharingAnObject(), mixed);
    Ref<Mirel::ProtoWire::ProtoWriter> reference = New<Mirel::ProtoWire::ProtoWriter>();
    serializer->Serialize(replayKey, ReplaySharingAnObject(), reference);
    serializer->Serialize(replayKey, ReplaySharingAnObject(), reference);
    EXPECT_EQ(FailureOf([&] { serializer->WriteRoot(mixed.Get(), ReplayFailingInside().Get(), SaveModelTypeKey::ReplayRecord); }),
              "ProtoException");
    serializer->Serialize(replayKey, ReplaySharingAnObject(), mixed);
    EXPECT_EQ(Hex(BytesOf(*mixed)), Hex(BytesOf(*reference)));
}
} // namespace

namespace
{
// Texts go out as UTF-8 behind their length, whether a block of them is ASCII or not: a unit
// outside ASCII anywhere in, before or after a block of sixteen, unpaired surrogates (U+FFFD) and
// lengths that need a second length byte.
TEST(SerializerTextTest, TextsAreUtf8AtEveryBlockBoundary)
{
    const std::u16string ascii = u"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Case
    {
        std::u16string text;
        std::string utf8;
    };
    std::vector<Case> cases = {
        {u"", ""},
        {ascii.substr(0, 15), "abcdefghijklmno"},
        {ascii.substr(0, 16), "abcdefghijklmnop"},
        {ascii.substr(0, 33), "abcdefghijklmnopqrstuvwxyz0123456"},
        {u"\u00e9" + ascii.substr(0, 20), "\xc3\xa9" "abcdefghijklmnopqrst"},
        {ascii.substr(0, 15) + u"\u6865" + ascii.substr(0, 3), "abcdefghijklmno\xe6\xa1\xa5" "abc"},
        {ascii.substr(0, 16) + u"\U0001F309", "abcdefghijklmnop\xf0\x9f\x8c\x89"},
        {ascii.substr(0, 17) + u"\xD800" + u"x" + u"\xDC00", "abcdefghijklmnopq\xef\xbf\xbdx\xef\xbf\xbd"},
    };
    std::u16string longText;
    std::string longUtf8;
    while (longText.size() < 130)
    {
        longText += ascii;
        longUtf8 += "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    }
    cases.push_back({longText, longUtf8});
    cases.push_back({longText + u"\u00fc", longUtf8 + "\xc3\xbc"});
    for (const Case& c : cases)
    {
        Ref<LevelGroupRecord> group = New<LevelGroupRecord>();
        group->id = String::NewUTF16(c.text.data(), static_cast<int32_t>(c.text.size()));
        const Bytes expected = Field(1, Bytes(c.utf8.begin(), c.utf8.end()));
        EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::LevelGroupRecord, group.Get())), Hex(expected)) << c.utf8;
    }
}
} // namespace
