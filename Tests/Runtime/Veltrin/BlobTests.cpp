/*
 * Exercises blob records in two forms: the serialized stream, and the image, a block of bytes
 * usable as the record itself wherever it is copied. Stream tests build bytes by hand or from
 * baked fixtures, read them in the different read kinds and compare fields or rewritten bytes.
 * Image tests create a record in an allocator, write its image, copy that into 16-byte storage and
 * cast it back to the type. Records live in the allocator they were created from, so each
 * allocator has to outlive the pointers taken from it. A further test covers allocators and
 * creation running out of room.
 */
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Runtime/Veltrin/BlobImage.h"
#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/Skeleton.h"
#include "Tests/Runtime/Veltrin/VeltrinTestSupport.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace veltrin;
using namespace veltrintest;

namespace
{
// A record holding what the shared rules cover: a blob array, a fixed-capacity array, a pointer.
struct Holder
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_Values;
    // A full array is written whatever was set: the count 15, then 15 floats.
    StaticVector<float, 15> m_Fixed;
    // The stream has no null marker for this pointer. The target's 48 bytes are stored in place,
    // so a null cannot survive a write and a read.
    OffsetPtr<xform> m_Pointer;

    static const char* GetTypeString() { return "Holder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these transfers is the stored layout. StoredHolder repeats it by hand, so a
        // field moved or added here has to be changed there too.
        TransferBlobArray(transfer, m_Count, m_Values, "m_Values", 4);
        TRANSFER(m_Fixed);
        TRANSFER(m_Pointer);
    }
};

// The stored bytes of a Holder, written by hand: values, then the fixed array's stored count and
// entries (1, 2, 3, ...), then one xform.
dynamic_array<uint8_t> StoredHolder(const std::vector<uint32_t>& values, int32_t fixedCount)
{
    // Values {5, 6, 7} with a fixed count of 20 give 4 + 12 + 4 + 80 + 48 = 148 bytes.
    dynamic_array<uint8_t> bytes;
    // Appends raw bytes in the host's byte order with no padding. With n 0 nothing is read through
    // p, which matters for an empty vector, whose data() may be null.
    auto put = [&](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(b[i]);
    };
    const uint32_t count = uint32_t(values.size());
    put(&count, 4);
    put(values.data(), values.size() * 4);
    // The count goes in as given, even above the capacity of 15, so that a reader can be shown
    // more entries than it can keep.
    put(&fixedCount, 4);
    for (int32_t i = 0; i < fixedCount; ++i)
    {
        const float value = float(i + 1);
        put(&value, 4);
    }
    const xform identity;
    put(&identity, sizeof(identity));
    return bytes;
}
}

TEST(VeltrinBlobTests, StoredArraysAndFixedArrays)
{
    struct Case
    {
        std::vector<uint32_t> values;
        int32_t fixedCount;
    };
    // The fixed counts lie below, above and at the capacity of 15; the value arrays are empty,
    // longer and of one entry.
    const Case cases[] = {{{}, 10}, {{5, 6, 7}, 20}, {{9}, 15}};
    TypeTree tree;
    Holder probe;
    // One tree from a default record serves all cases, since it describes the types and not the
    // counts of a particular stream.
    BuildTree(probe, tree);
    for (const Case& c : cases)
    {
        for (ReadKind kind : {kBinaryRead, kConvertingRead})
        {
            memory::ChainedAllocator allocator;
            // Starts as the opposite of the expected result, so the check fails if Read leaves it
            // untouched.
            bool clean = false;
            Holder* holder = Read<Holder>(StoredHolder(c.values, c.fixedCount), kind, allocator, clean, &tree);
            EXPECT_TRUE(clean);
            // An assertion rather than an expectation: the loop below indexes m_Values by the
            // expected size and must not run on a shorter array.
            ASSERT_EQ(holder->m_Count, c.values.size());
            // A count of 0 reads as null.
            EXPECT_EQ(holder->m_Values.IsNull(), c.values.empty());
            for (size_t i = 0; i < c.values.size(); ++i)
                EXPECT_EQ(holder->m_Values[i], c.values[i]);
            // At most 15 kept; past the stored count the defaults stay.
            for (int32_t i = 0; i < 15; ++i)
                EXPECT_EQ(holder->m_Fixed[i], i < c.fixedCount ? float(i + 1) : 0.0f) << c.fixedCount << " " << i;
            // The xform is stored after the fixed array. With 20 stored entries the reader has to
            // pass over the 5 it drops before it gets here.
            ASSERT_FALSE(holder->m_Pointer.IsNull());
        }
    }
}

TEST(VeltrinBlobTests, WritingANullPointerStoresAndKeepsADefaultTarget)
{
    memory::ChainedAllocator allocator;
    Holder holder;
    ASSERT_TRUE(holder.m_Pointer.IsNull());
    // Write changes the record it is given: the null pointer gets a target from the allocator,
    // which the checks below look at.
    const dynamic_array<uint8_t> bytes = Write(holder, allocator);
    ASSERT_FALSE(holder.m_Pointer.IsNull());
    EXPECT_EQ(holder.m_Pointer->q, float4(0, 0, 0, 1));
    EXPECT_EQ(holder.m_Pointer->s, float4(1, 1, 1, 1));
    // The count 0, then N and the N defaults, then the xform.
    EXPECT_EQ(bytes.size(), 4u + 4u + 15u * 4u + 48u);
}

TEST(VeltrinBlobTests, StoredCountsBeyondTheStreamAreRefused)
{
    memory::ChainedAllocator allocator;
    dynamic_array<uint8_t> bytes = StoredHolder({1, 2}, 3);
    // Chosen to overflow: 0x40000000 values of 4 bytes are 2^32 bytes, which is 0 in 32-bit
    // arithmetic. A size check done in 32 bits would accept this count in a stream of 76 bytes.
    const uint32_t huge = 0x40000000u;
    // The value count is the first thing StoredHolder writes, so this replaces it and leaves the
    // rest as it was.
    std::memcpy(bytes.data(), &huge, 4);
    bool clean = true;
    Holder* holder = Read<Holder>(bytes, kBinaryRead, allocator, clean);
    EXPECT_FALSE(clean);
    // A refused array still yields a usable record: count and pointer are cleared together, so a
    // loop up to m_Count does nothing.
    EXPECT_EQ(holder->m_Count, 0u);
    EXPECT_TRUE(holder->m_Values.IsNull());
}

TEST(VeltrinBlobTests, AllocatorsAndFailedCreation)
{
    alignas(16) uint8_t buffer[64];
    // Starting one byte past a 16-byte boundary leaves 63 bytes and makes the first aligned
    // allocation skip 15 of them, to buffer + 16.
    memory::InPlaceAllocator inPlace(buffer + 1, sizeof(buffer) - 1);
    void* first = inPlace.Allocate(8, 16);
    EXPECT_EQ(first, buffer + 16);
    const size_t used = inPlace.GetUsed();
    EXPECT_EQ(inPlace.Allocate(64, 4), nullptr);
    // A failed allocation must not consume anything, or a later smaller one could fail for no
    // reason.
    EXPECT_EQ(inPlace.GetUsed(), used);

    memory::ChainedAllocator chained(64);
    chained.Reserve(1000);
    void* large = chained.Allocate(1000, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 16, 0u);
    // One block means the allocation was served from what Reserve had set aside, its alignment
    // included, and no second block was added.
    EXPECT_EQ(chained.GetBlockCount(), 1u);

    // Every create operation fails cleanly with too little room for its record or its blocks.
    using Create = std::function<const void*(memory::Allocator&)>;
    const Create creates[] = {
        [](memory::Allocator& a) -> const void* { return skeleton::CreateSkeleton(4, 2, a); },
        [](memory::Allocator& a) -> const void* { return skeleton::CreateSkeletonPose(4, a); },
        [](memory::Allocator& a) -> const void* { return skeleton::CreateSkeletonMatrixPose(4, a); },
        [](memory::Allocator& a) -> const void* { return CreateValueArrayConstant(kFloatType, 8, a); },
        [](memory::Allocator& a) -> const void* {
            // The constant comes from its own allocator, so the tight one is used by
            // CreateValueArray alone. Both are static: made on the first call and kept for the
            // later sizes.
            static memory::ChainedAllocator owner;
            static ValueArrayConstant* constant = CreateValueArrayConstant(kQuaternionType, 8, owner);
            return CreateValueArray(constant, a);
        },
        [](memory::Allocator& a) -> const void* { return animation::CreateClipCurveValues(64, a); },
    };
    // A SkeletonPose record takes 16 bytes and its 4 transforms 192. Size 0 fails at the record,
    // while 24 and 72 have room for the record and fail at the block.
    for (size_t size : {size_t(0), size_t(24), size_t(72)})
    {
        for (const Create& create : creates)
        {
            // Fresh room for each attempt, large enough for the biggest size, so that nothing a
            // failed creation used up affects the next one.
            alignas(16) uint8_t room[80];
            memory::InPlaceAllocator tight(room, size);
            EXPECT_EQ(create(tight), nullptr) << size;
        }
    }
}

TEST(VeltrinBlobTests, ImagesReadEqualAfterACopyToAnotherAddress)
{
    memory::ChainedAllocator allocator;
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, 0, allocator);
    // The trigger shares the bool array with the bool entry and takes its second place, hence the
    // 1 at its end and the m_BoolCount of 2 expected below.
    ValueConstant entries[] = {{1, 0, kBoolType, 0}, {2, 0, kInt32Type, 0}, {3, 0, kFloatType, 0},
                               {4, 0, kPositionType, 0}, {5, 0, kQuaternionType, 0}, {6, 0, kScaleType, 0},
                               {7, 0, kTriggerType, 1}};
    constant->m_Count = 7;
    // Points at the local array without owning it. Count and entries have to be set before
    // CreateValueArray, which sizes its arrays from them.
    constant->m_ValueArray = entries;
    ValueArray* values = CreateValueArray(constant, allocator);
    values->m_BoolValues[1] = true;
    values->m_IntValues[0] = -5;
    values->m_FloatValues[0] = 2.5f;
    values->m_PositionValues[0] = float4(1, 2, 3, 0);
    Skeleton* skeleton = animationbaker::BuildChainSkeleton(allocator);

    dynamic_array<uint8_t> valueImage, skeletonImage;
    WriteValueArrayImage(*values, valueImage);
    WriteSkeletonImage(*skeleton, skeletonImage);

    // Copies an image to 16 bytes into the storage. The two extra elements cover that gap and the
    // rounding down: 100 bytes get 8 elements, 128 bytes, of which 112 follow the gap. The result
    // points into the vector, which must not be resized while it is used.
    auto relocated = [](const dynamic_array<uint8_t>& image, std::vector<float4>& storage) {
        storage.assign(image.size() / 16 + 2, float4());
        uint8_t* destination = reinterpret_cast<uint8_t*>(storage.data()) + 16;
        std::memcpy(destination, image.data(), image.size());
        return destination;
    };
    std::vector<float4> valueCopy, skeletonCopy;
    const ValueArray& v = *reinterpret_cast<const ValueArray*>(relocated(valueImage, valueCopy));
    ASSERT_EQ(v.m_BoolCount, 2u);
    EXPECT_FALSE(v.m_BoolValues[0]);
    EXPECT_TRUE(v.m_BoolValues[1]);
    EXPECT_EQ(v.m_IntValues[0], -5);
    EXPECT_EQ(v.m_FloatValues[0], 2.5f);
    EXPECT_EQ(v.m_PositionValues[0], float4(1, 2, 3, 0));
    // The rotation and the scale were never assigned above, so these are the defaults of creation
    // carried through the image.
    EXPECT_EQ(v.m_QuaternionValues[0], float4(0, 0, 0, 1));
    EXPECT_EQ(v.m_ScaleValues[0], float4(1, 1, 1, 1));

    const Skeleton& s = *reinterpret_cast<const Skeleton*>(relocated(skeletonImage, skeletonCopy));
    ASSERT_EQ(s.m_Count, 3u);
    ASSERT_EQ(s.m_AxesCount, 1u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s.m_Node[i].m_ParentId, skeleton->m_Node[i].m_ParentId);
        EXPECT_EQ(s.m_Node[i].m_AxesId, skeleton->m_Node[i].m_AxesId);
        EXPECT_EQ(s.m_ID[i], skeleton->m_ID[i]);
    }
    EXPECT_EQ(s.m_AxesArray[0].m_PreQ, skeleton->m_AxesArray[0].m_PreQ);
    EXPECT_EQ(s.m_AxesArray[0].m_Limit.m_Max, skeleton->m_AxesArray[0].m_Limit.m_Max);
    EXPECT_EQ(s.m_AxesArray[0].m_Length, skeleton->m_AxesArray[0].m_Length);
    EXPECT_EQ(s.m_AxesArray[0].m_Type, skeleton->m_AxesArray[0].m_Type);

    // Image bytes kept apart are checked before use: the writer's pass, a bool byte other than 0
    // or 1 and an offset past the image do not.
    EXPECT_TRUE(CheckValueArrayImage(&v, valueImage.size()));
    EXPECT_TRUE(CheckSkeletonImage(&s, skeletonImage.size()));
    // The bytes are the same and only the stated size is smaller, so the check has to hold the
    // contents against the size passed in.
    EXPECT_FALSE(CheckSkeletonImage(&s, skeletonImage.size() - 4));
    // Accessed as a byte because 2 is not a valid bool value. The copy lies in a writable vector,
    // which is why the const can be cast away.
    uint8_t* boolByte = reinterpret_cast<uint8_t*>(const_cast<bool*>(v.m_BoolValues.Get()));
    *boolByte = 2;
    EXPECT_FALSE(CheckValueArrayImage(&v, valueImage.size()));
    *boolByte = 0;
    // The bad byte is back to 0, so the next refusal can come only from the offset. The low 32
    // bits of 2^40 are zero: a check that narrowed the offset would see 0.
    const int64_t far = int64_t(1) << 40;
    std::memcpy(reinterpret_cast<uint8_t*>(const_cast<ValueArray*>(&v)) + 8, &far, 8);
    EXPECT_FALSE(CheckValueArrayImage(&v, valueImage.size()));

    // An empty value array's image is the record alone.
    ValueArray* empty = CreateValueArray(nullptr, allocator);
    dynamic_array<uint8_t> emptyImage;
    WriteValueArrayImage(*empty, emptyImage);
    EXPECT_EQ(emptyImage.size(), sizeof(ValueArray));
}

TEST(VeltrinBlobTests, ImageOptionsNarrowPointersSwapAndFold)
{
    memory::ChainedAllocator allocator;
    SkeletonPose* pose = skeleton::CreateSkeletonPose(2, allocator);
    pose->m_X[0].t = float4(1, 2, 3, 0);
    dynamic_array<uint8_t> native, narrow, swapped;
    WriteSkeletonPoseImage(*pose, native);
    // A 32-bit target: the pointer is 4 bytes, the record 16.
    WriteSkeletonPoseImage(*pose, narrow, BlobImageOptions{kNoTransferOptions, 20, false});
    WriteSkeletonPoseImage(*pose, swapped, BlobImageOptions{kSwapEndianess, -2, false});
    EXPECT_EQ(native.size(), 16u + 2 * 48u);
    EXPECT_EQ(narrow.size(), native.size());
    int32_t narrowOffset;
    std::memcpy(&narrowOffset, narrow.data() + 8, 4);
    // An offset counts from the pointer's own position: stored at byte 8 with value 8, it leads to
    // byte 16, where the transforms start after the record.
    EXPECT_EQ(narrowOffset, 8);
    ASSERT_EQ(swapped.size(), native.size());
    // Every 4-byte value reversed, the 8-byte offset pointer as one value.
    for (size_t i = 0; i < native.size(); i += 4)
    {
        // These are the two halves of the 8-byte offset. It is reversed as a whole, so byte 8
        // matches byte 15 and not byte 11; the loop below checks it.
        if (i == 8 || i == 12)
            continue;
        for (size_t b = 0; b < 4; ++b)
            ASSERT_EQ(swapped[i + b], native[i + 3 - b]) << i;
    }
    for (size_t b = 0; b < 8; ++b)
        EXPECT_EQ(swapped[8 + b], native[15 - b]);

    // A position equal to the scale: folding keeps one copy of the block.
    ValueConstant entries[] = {{1, 0, kPositionType, 0}, {2, 0, kScaleType, 0}};
    ValueArrayConstant constant;
    constant.m_Count = 2;
    constant.m_ValueArray = entries;
    ValueArray* values = CreateValueArray(&constant, allocator);
    // Matches the default scale, so the two 16-byte blocks hold identical bytes.
    values->m_PositionValues[0] = float4(1, 1, 1, 1);
    dynamic_array<uint8_t> plain, folded;
    WriteValueArrayImage(*values, plain);
    WriteValueArrayImage(*values, folded, BlobImageOptions{kNoTransferOptions, -2, true});
    EXPECT_EQ(folded.size() + 16, plain.size());
    std::vector<float4> storage(folded.size() / 16 + 1);
    std::memcpy(storage.data(), folded.data(), folded.size());
    const ValueArray& copy = *reinterpret_cast<const ValueArray*>(storage.data());
    // Both pointers lead to the same block, so a write through one in a folded image would change
    // the other as well.
    EXPECT_EQ(copy.m_PositionValues.Get(), copy.m_ScaleValues.Get());
    EXPECT_EQ(copy.m_ScaleValues[0], float4(1, 1, 1, 1));
}

TEST(VeltrinBlobTests, FixturesReadEqualInEveryKindAndByteOrder)
{
    for (const animationbaker::Fixture& fixture : animationbaker::BakeFixtures())
    {
        SCOPED_TRACE(fixture.name);
        // The argument is a null pointer that only carries the type to test; it is never
        // dereferenced.
        auto check = [&](auto* type) {
            using T = std::remove_pointer_t<decltype(type)>;
            memory::ChainedAllocator allocator;
            TypeTree tree;
            T probe;
            BuildTree(probe, tree);
            bool clean[4] = {};
            T* native = Read<T>(fixture.native, kBinaryRead, allocator, clean[0]);
            T* swapped = Read<T>(fixture.swapped, kSwappedRead, allocator, clean[1]);
            T* converted = Read<T>(fixture.native, kConvertingRead, allocator, clean[2], &tree);
            // The tree describes the layout, not the byte order, so the final argument has to say
            // that these bytes are swapped.
            T* convertedSwapped = Read<T>(fixture.swapped, kConvertingRead, allocator, clean[3], &tree, true);
            for (bool c : clean)
                EXPECT_TRUE(c);
            // The remap kind has nothing to visit and changes nothing.
            struct NoRemap : GenerateIDFunctor
            {
                InstanceID VisitInstanceID(InstanceID id, uint32_t) override
                {
                    ADD_FAILURE() << "a blob record holds no object references";
                    return id;
                }
            } visitor;
            InstanceIdRemapTransfer remap(visitor, true);
            // Runs before the record is written back, so the first comparison below also shows
            // that the remap left it unchanged.
            remap.TransferRoot(*native, T::GetTypeString());
            // Field for field: every kind writes the same stored bytes back.
            EXPECT_TRUE(SameBytes(Write(*native, allocator), fixture.native));
            // Compared with the native bytes although it was read from swapped ones: the record in
            // memory is in host order, and Write stores it that way.
            EXPECT_TRUE(SameBytes(Write(*swapped, allocator), fixture.native));
            EXPECT_TRUE(SameBytes(Write(*converted, allocator), fixture.native));
            EXPECT_TRUE(SameBytes(Write(*convertedSwapped, allocator), fixture.native));
        };
        // Any name not listed is read as an AvatarConstant, so a new fixture of another type needs
        // its own branch here.
        if (fixture.name == "Skeleton")
            check(static_cast<Skeleton*>(nullptr));
        else if (fixture.name == "ControllerConstant" || fixture.name == "LayeredController")
            check(static_cast<ControllerConstant*>(nullptr));
        else if (fixture.name == "Clip")
            check(static_cast<animation::Clip*>(nullptr));
        else
            check(static_cast<AvatarConstant*>(nullptr));
    }
}
