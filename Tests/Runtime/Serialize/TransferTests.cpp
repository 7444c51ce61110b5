/*
 * Runs small structures through the binary write and read, type tree and instance id remap
 * transfers and compares the results with values worked out by hand. A structure lists its fields
 * in one templated Transfer method, and that same body drives whichever transfer is passed in, so
 * the order of its calls is the stored layout. Write and Read wrap the binary transfers over
 * memory buffers, and ByteBuilder supplies the bytes they are checked against. Tests of file-key
 * references also depend on a shared remapper, which FakeFileKeys installs for as long as it
 * lives.
 */
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Mirel
{
class Material;
}

namespace transfer_tests
{
namespace
{
// A reference target that names itself, as engine classes will.
struct Object
{
    // The tree tests expect this string inside the reference's type name, as in PPtr<Object>.
    static const char* GetClassStringStatic() { return "Object"; }
};

using Bytes = std::vector<uint8_t>;

// Stores one value as the whole content of a buffer, so positions in the returned bytes count from
// the start of the value. A failed Finish is reported here, and the bytes are still returned.
template <class T>
Bytes Write(T& value, uint32_t options = kNoTransferOptions)
{
    dynamic_array<uint8_t> data;
    {
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer transfer(options);
        transfer.Begin(sink);
        transfer.Transfer(value, "value");
        EXPECT_TRUE(transfer.Finish());
    }
    return Bytes(data.begin(), data.end());
}

struct ReadResult
{
    // Where the reader stands after the transfer, counted from the start of the data. It shows
    // that padding was passed over, or that a refused array left its elements unread.
    uint64_t consumed;
    bool corrupted;
};

// Reads the value from bytes; the object's range is the first objectSize bytes (all by default).
template <bool kSwap, class T>
ReadResult Read(const Bytes& bytes, T& value, uint32_t options = kNoTransferOptions, size_t objectSize = SIZE_MAX,
                MemoryLabel label = kMemDefault)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer(options, label);
    // SIZE_MAX stands for the full buffer. A smaller objectSize leaves bytes in the source that
    // lie outside the object, which the reader must not use.
    transfer.Init(source, 0, objectSize == SIZE_MAX ? bytes.size() : objectSize);
    transfer.Transfer(value, "value");
    const bool corrupted = transfer.IsCorrupted();
    return {transfer.GetCachedReader().End(), corrupted};
}

// Builds stored bytes by hand, in either byte order, so that fixtures do not come from the code
// under test.
struct ByteBuilder
{
    // Has to be set before the first Add, because bytes already appended keep the order they were
    // added in.
    bool bigEndian = false;
    Bytes bytes;

    template <class T>
    ByteBuilder& Add(T value)
    {
        // The raw bytes are in the machine's order, so the unreversed copy is little-endian on a
        // little-endian machine. There 0xBEEF is appended as EF BE, and with bigEndian set as BE
        // EF.
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(raw[bigEndian ? sizeof(T) - 1 - i : i]);
        return *this;
    }
    // The length counts neither a terminator nor the padding. "abc" gives the length 3, three
    // characters and one zero, 8 bytes in all.
    ByteBuilder& Text(const char* text)
    {
        Add(int32_t(std::strlen(text)));
        bytes.insert(bytes.end(), text, text + std::strlen(text));
        return Pad();
    }
    // Pads by the total size so far, not by the size of the last item, so the builder must hold
    // the data from the object's first byte. Nothing is added when the size is already a multiple
    // of 4.
    ByteBuilder& Pad()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

// Every stored basic type in one structure.
struct AllBasicTypes
{
    MIREL_DECLARE_SERIALIZE(AllBasicTypes)

    bool m_Bool = false;
    uint8_t m_UInt8 = 0;
    int8_t m_SInt8 = 0;
    char m_Char = 0;
    int16_t m_SInt16 = 0;
    uint16_t m_UInt16 = 0;
    int32_t m_Int = 0;
    uint32_t m_UInt = 0;
    float m_Float = 0;
    int64_t m_SInt64 = 0;
    uint64_t m_UInt64 = 0;
    double m_Double = 0;
    core::string m_String;
    dynamic_array<int32_t> m_Ints;
    std::vector<uint16_t> m_Shorts;
    std::vector<core::string> m_Strings;
    std::map<core::string, int32_t> m_Map;
    PPtr<Object> m_Reference;
    dynamic_array<uint8_t> m_Typeless;
    StreamingInfo m_Info;

    // The dynamic arrays are copied into vectors to compare their contents. Floating-point fields
    // are compared exactly, which works because 1.5 and -2.25 have exact binary forms.
    bool operator==(const AllBasicTypes& o) const
    {
        return m_Bool == o.m_Bool && m_UInt8 == o.m_UInt8 && m_SInt8 == o.m_SInt8 && m_Char == o.m_Char &&
               m_SInt16 == o.m_SInt16 && m_UInt16 == o.m_UInt16 && m_Int == o.m_Int && m_UInt == o.m_UInt &&
               m_Float == o.m_Float && m_SInt64 == o.m_SInt64 && m_UInt64 == o.m_UInt64 && m_Double == o.m_Double &&
               m_String == o.m_String && std::vector<int32_t>(m_Ints.begin(), m_Ints.end()) ==
                                             std::vector<int32_t>(o.m_Ints.begin(), o.m_Ints.end()) &&
               m_Shorts == o.m_Shorts && m_Strings == o.m_Strings && m_Map == o.m_Map &&
               m_Reference == o.m_Reference &&
               Bytes(m_Typeless.begin(), m_Typeless.end()) == Bytes(o.m_Typeless.begin(), o.m_Typeless.end()) &&
               m_Info.offset == o.m_Info.offset && m_Info.size == o.m_Info.size && m_Info.path == o.m_Info.path;
    }
};

// Writing and reading share this body, so a field that is moved, added or removed here changes the
// stored layout. StoredAllBasicTypes has to change with it.
template <class TransferFunction>
void AllBasicTypes::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Bool);
    TRANSFER(m_UInt8);
    TRANSFER(m_SInt8);
    TRANSFER(m_Char);
    TRANSFER(m_SInt16);
    TRANSFER(m_UInt16);
    TRANSFER(m_Int);
    TRANSFER(m_UInt);
    TRANSFER(m_Float);
    TRANSFER(m_SInt64);
    TRANSFER(m_UInt64);
    TRANSFER(m_Double);
    TRANSFER(m_String);
    TRANSFER(m_Ints);
    TRANSFER(m_Shorts);
    // Elements of two bytes can end off a 4-byte boundary, and the array does not pad itself.
    // Three of them after the count take 4 + 6 = 10 bytes, so two zeros are needed before the next
    // count.
    transfer.Align();
    TRANSFER(m_Strings);
    TRANSFER(m_Map);
    TRANSFER(m_Reference);
    // On a write this is the real byte count. On a read it starts at 0 for an empty array and is
    // replaced by the stored size, or by 0 if that size is refused.
    int32_t size = int32_t(m_Typeless.size());
    transfer.TransferTypelessSize(size, "m_Typeless");
    // The array must have its final size before data() is taken below, since resizing can move the
    // storage. Writing transfers drop this branch at compile time and leave the array as it is.
    if constexpr (TransferFunction::IsReading())
        m_Typeless.resize(size_t(size));
    transfer.TransferTypelessBytes(size, m_Typeless.data());
    transfer.TransferStreamingInfo("m_Info", m_Info);
}

AllBasicTypes MakeAllBasicTypes()
{
    AllBasicTypes v;
    v.m_Bool = true;
    // Values with the top bit set, here and in the fields below, show whether signed and unsigned
    // types of the same width are kept apart.
    v.m_UInt8 = 0xF1;
    v.m_SInt8 = -7;
    v.m_Char = 'q';
    v.m_SInt16 = -12345;
    v.m_UInt16 = 0xBEEF;
    v.m_Int = -123456789;
    v.m_UInt = 0xDEADBEEF;
    v.m_Float = 1.5f;
    v.m_SInt64 = -0x123456789ABCLL;
    v.m_UInt64 = 0xFEDCBA9876543210ULL;
    v.m_Double = -2.25;
    v.m_String = "a string longer than the inline limit";
    // Enough elements for the bulk copy to cross the 256-byte blocks.
    for (int32_t i = 0; i < 100; ++i)
        v.m_Ints.push_back(i * 1000 - 7);
    // An odd number of elements leaves the array off a 4-byte boundary, so the Align call after it
    // has an effect.
    v.m_Shorts = {1, 0x8001, 3};
    v.m_Strings = {"x", "", "three"};
    // Listed out of order on purpose: the map sorts its keys, so "a" is stored before "b".
    v.m_Map = {{"b", 2}, {"a", -1}};
    v.m_Reference = PPtr<Object>(42);
    // Copies the five letters without the terminator, a length that needs three bytes of padding
    // when stored.
    v.m_Typeless.assign(reinterpret_cast<const uint8_t*>("abcde"), reinterpret_cast<const uint8_t*>("abcde") + 5);
    v.m_Info.offset = 16;
    v.m_Info.size = 0x10000;
    v.m_Info.path = "archive:/x.resS";
    return v;
}

// The stored form of MakeAllBasicTypes, by hand, in either byte order.
Bytes StoredAllBasicTypes(bool bigEndian)
{
    ByteBuilder b;
    b.bigEndian = bigEndian;
    // Four one-byte fields fill the first four bytes, so the fields after them begin on a boundary
    // without padding.
    b.Add(uint8_t(1)).Add(uint8_t(0xF1)).Add(int8_t(-7)).Add('q');
    b.Add(int16_t(-12345)).Add(uint16_t(0xBEEF)).Add(int32_t(-123456789)).Add(uint32_t(0xDEADBEEF)).Add(1.5f);
    // The first 8-byte value starts at byte 20, after 4 + 2 + 2 + 4 + 4 + 4. It is not moved to a
    // multiple of 8, as a C++ struct member might be.
    b.Add(int64_t(-0x123456789ABCLL)).Add(uint64_t(0xFEDCBA9876543210ULL)).Add(-2.25);
    b.Text("a string longer than the inline limit");
    b.Add(int32_t(100));
    for (int32_t i = 0; i < 100; ++i)
        b.Add(int32_t(i * 1000 - 7));
    b.Add(int32_t(3)).Add(uint16_t(1)).Add(uint16_t(0x8001)).Add(uint16_t(3)).Pad();
    b.Add(int32_t(3)).Text("x").Text("").Text("three");
    // Entries are a count followed by key and value in turn, in key order. Each key carries its
    // own padding, so the integer after it is aligned.
    b.Add(int32_t(2)).Text("a").Add(int32_t(-1)).Text("b").Add(int32_t(2));
    // No file keys are in use here, so the instance id fills the 4-byte field and the 8-byte field
    // is zero.
    b.Add(int32_t(42)).Add(int64_t(0));
    // Raw data is a size, the bytes and then padding to 4, here 4 + 5 + 3 = 12 bytes. The bytes
    // are the same in both byte orders.
    b.Add(int32_t(5));
    for (char c : std::string("abcde"))
        b.bytes.push_back(uint8_t(c));
    b.Pad();
    b.Add(uint32_t(16)).Add(uint32_t(0x10000)).Text("archive:/x.resS");
    return b.bytes;
}

// The written bytes are compared before they are read back, because a round trip alone would pass
// if both directions made the same mistake.
TEST(BinaryTransfers, EveryBasicTypeMatchesItsStoredFormAndRoundTrips)
{
    AllBasicTypes written = MakeAllBasicTypes();
    const Bytes bytes = Write(written);
    EXPECT_EQ(bytes, StoredAllBasicTypes(false));

    AllBasicTypes read;
    const ReadResult result = Read<false>(bytes, read, kNoTransferOptions, SIZE_MAX, kMemSerialization);
    EXPECT_FALSE(result.corrupted);
    EXPECT_EQ(result.consumed, bytes.size());
    EXPECT_TRUE(read == written);
    // An array without storage takes the label of the object being read.
    EXPECT_EQ(read.m_Ints.get_memory_label(), kMemSerialization);
}

// The big-endian input has to give the same values as the little-endian one, counts and string
// lengths included. A count left unswapped would derail the fields after it.
TEST(BinaryTransfers, SwappedReadReadsBigEndianData)
{
    const Bytes bytes = StoredAllBasicTypes(true);
    AllBasicTypes read;
    const ReadResult result = Read<true>(bytes, read);
    EXPECT_FALSE(result.corrupted);
    EXPECT_EQ(result.consumed, bytes.size());
    EXPECT_TRUE(read == MakeAllBasicTypes());
}

TEST(BinaryTransfers, StringsArePaddedToFour)
{
    // Each size is the 4-byte length plus the text rounded up to 4: "hello" takes 4 + 5 + 3 = 12,
    // while "abcd" needs no padding and takes 8.
    const std::pair<const char*, size_t> cases[] = {{"", 4}, {"abc", 8}, {"hello", 12}, {"abcd", 8}};
    for (const auto& [text, storedSize] : cases)
    {
        core::string value(text);
        const Bytes bytes = Write(value);
        ASSERT_EQ(bytes.size(), storedSize) << text;
        // The first padding byte comes right after the length and the text, at 4 + strlen.
        for (size_t i = 4 + std::strlen(text); i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], 0) << text;
        // A read has to replace the old contents, even when they are longer than the new text.
        core::string read("previous contents that are longer");
        const ReadResult result = Read<false>(bytes, read);
        EXPECT_EQ(result.consumed, storedSize);
        EXPECT_EQ(read, value);
    }
}

// A stored byte other than 0 and 1 must still give a valid bool.
TEST(BinaryTransfers, AnyNonzeroByteReadsAsTrue)
{
    dynamic_array<bool> flags;
    ByteBuilder b;
    // The bytes stop right after the third flag, so this also shows that missing padding at the
    // end does not count as corruption.
    b.Add(int32_t(3)).Add(uint8_t(0)).Add(uint8_t(2)).Add(uint8_t(0xFF));
    ASSERT_FALSE(Read<false>(b.bytes, flags).corrupted);
    ASSERT_EQ(flags.size(), 3u);
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]);
    EXPECT_TRUE(flags[2]);
}

// Raw data between two single bytes, so the value read for m_After shows at once whether the
// reader stopped at the right place. The size is a plain field because no buffer is kept.
struct TypelessField
{
    MIREL_DECLARE_SERIALIZE(TypelessField)
    uint8_t m_Before = 0;
    int32_t m_Size = 0;
    uint8_t m_After = 0;
};

template <class TransferFunction>
void TypelessField::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Before);
    transfer.TransferTypelessSize(m_Size, "m_Bytes");
    // With a null buffer a read moves past the bytes without storing them. The write below uses
    // size 0, so it has no bytes to take from the null pointer.
    transfer.TransferTypelessBytes(m_Size, nullptr);
    TRANSFER(m_After);
}

TEST(BinaryTransfers, TypelessSizeZeroSkipsNothingAndDoesNotAlign)
{
    ByteBuilder b;
    // The layout is 1 + 4 + 1 = 6 bytes. Had the reader aligned after the empty data, it would
    // have moved from byte 5 to byte 8, beyond m_After.
    b.Add(uint8_t(9)).Add(int32_t(0)).Add(uint8_t(7));
    TypelessField read;
    const ReadResult result = Read<false>(b.bytes, read);
    EXPECT_EQ(result.consumed, 6u);
    EXPECT_EQ(read.m_After, 7);

    // The write leaves out the padding as well, so the field after it is where the read expects it.
    TypelessField written;
    written.m_Before = 9;
    written.m_After = 7;
    EXPECT_EQ(Write(written), b.bytes);
}

TEST(BinaryTransfers, TypelessBytesWithoutBufferAreSkippedThenAligned)
{
    ByteBuilder b;
    // The size ends at byte 5 and the data at byte 7, so one zero brings m_After to byte 8 and the
    // end to 9. The padding counts from the object's start, not from the start of the data.
    b.Add(uint8_t(9)).Add(int32_t(2)).Add(uint8_t(0xAA)).Add(uint8_t(0xBB)).Pad().Add(uint8_t(7));
    TypelessField read;
    const ReadResult result = Read<false>(b.bytes, read);
    EXPECT_FALSE(result.corrupted);
    EXPECT_EQ(read.m_Size, 2);
    EXPECT_EQ(read.m_After, 7);
    EXPECT_EQ(result.consumed, 9u);
}

// Fakes the persistent manager: instance id n lives at file 1, path id n * 10.
class FakeFileKeys : public IFileKeyRemapper
{
public:
    // Installs itself for all transfers, and the destructor clears the remapper without restoring
    // an earlier one. Two of these should therefore not be alive at once.
    FakeFileKeys() { SetFileKeyRemapper(this); }
    ~FakeFileKeys() override { SetFileKeyRemapper(nullptr); }

    void InstanceIDToFileKey(InstanceID instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 1;
        // The factor makes the path id differ from the instance id, so a test can tell which was
        // stored: 42 becomes 420.
        pathID = int64_t(instanceID) * 10;
    }
    InstanceID FileKeyToInstanceID(int32_t fileID, int64_t pathID) override
    {
        // Files other than 1 are unknown and give 0, the id of the null reference.
        return fileID == 1 ? InstanceID(pathID / 10) : 0;
    }
};

// Gives the 12 little-endian bytes of a reference: 4 for the file id and 8 for the path id.
Bytes StoredReference(int32_t fileID, int64_t pathID)
{
    ByteBuilder b;
    b.Add(fileID).Add(pathID);
    return b.bytes;
}

TEST(BinaryTransfers, ReferencesAsInstanceIdsOrFileKeys)
{
    struct Case
    {
        bool installed;
        uint32_t options;
        InstanceID id;
        Bytes stored;
    };
    // File keys are used when a remapper is installed and the option is set; with either one
    // missing, the plain id is stored. The last case shows that a null reference is stored as 0,
    // 0, although the fake would have given it file 1.
    const Case cases[] = {
        {false, kNoTransferOptions, 42, StoredReference(42, 0)},
        {false, kReadWriteFromSerializedFile, -5, StoredReference(-5, 0)},
        {true, kNoTransferOptions, 42, StoredReference(42, 0)},
        {true, kReadWriteFromSerializedFile, 42, StoredReference(1, 420)},
        {true, kReadWriteFromSerializedFile, 0, StoredReference(0, 0)},
    };
    for (const Case& c : cases)
    {
        // Created afresh in each pass and destroyed at its end, so a case without a remapper does
        // not inherit one from the case before.
        std::optional<FakeFileKeys> keys;
        if (c.installed)
            keys.emplace();
        PPtr<Object> reference(c.id);
        EXPECT_EQ(Write(reference, c.options), c.stored) << c.id;
        // Starting at 99 makes a read that leaves the reference untouched fail, even when the
        // expected id is 0.
        PPtr<Object> read(99);
        EXPECT_EQ(Read<false>(c.stored, read, c.options).consumed, 12u);
        EXPECT_EQ(read.GetInstanceID(), c.id);
    }

    // In file-key mode a path id of 0 is the null reference whatever the file id, and a file id the
    // file does not list reads as null.
    FakeFileKeys keys;
    for (const Bytes& stored : {StoredReference(1, 0), StoredReference(7, 0), StoredReference(3, 420)})
    {
        PPtr<Object> read(99);
        Read<false>(stored, read, kReadWriteFromSerializedFile);
        EXPECT_EQ(read.GetInstanceID(), 0);
    }
    // Without file keys the path id is read and ignored.
    PPtr<Object> read;
    // The remapper is still installed at this point; it is the missing option that turns file keys
    // off.
    Read<false>(StoredReference(17, 1234), read);
    EXPECT_EQ(read.GetInstanceID(), 17);
}

// A material reference, the one reference type every stored material slot shares, in both byte
// orders: with file keys off the 4-byte field is the id whatever the 8-byte field holds; with them
// on a path id of 0 is no object.
TEST(BinaryTransfers, MaterialReferencesInEitherByteOrder)
{
    struct Case
    {
        bool swapped;
        uint32_t options;
        int32_t fileID;
        int64_t pathID;
        InstanceID expected;
    };
    // With file keys on, path 420 in file 1 gives 420 / 10 = 42, and the same path in file 9 gives
    // 0. The negative ids check that the sign survives the swap.
    const Case cases[] = {
        {false, kNoTransferOptions, 17, 1234, 17},           {true, kNoTransferOptions, 17, 1234, 17},
        {true, kNoTransferOptions, -3, -1, -3},              {false, kReadWriteFromSerializedFile, 1, 0, 0},
        {true, kReadWriteFromSerializedFile, 1, 0, 0},       {true, kReadWriteFromSerializedFile, 1, 420, 42},
        {false, kReadWriteFromSerializedFile, 1, 420, 42},   {true, kReadWriteFromSerializedFile, 9, 420, 0},
    };
    // Stays installed for all the cases, so the option alone decides how the two fields are read.
    FakeFileKeys keys;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.swapped << " " << c.options << " " << c.fileID << " " << c.pathID);
        ByteBuilder b;
        b.bigEndian = c.swapped;
        b.Add(c.fileID).Add(c.pathID);
        PPtr<Mirel::Material> read(99);
        // The swap is a template argument, so a value known at run time has to choose between two
        // separate reader types.
        const ReadResult result = c.swapped ? Read<true>(b.bytes, read, c.options) : Read<false>(b.bytes, read, c.options);
        EXPECT_EQ(result.consumed, 12u);
        EXPECT_FALSE(result.corrupted);
        EXPECT_EQ(read.GetInstanceID(), c.expected);
    }
    // Written: the id and eight zero bytes with file keys off; file 0 and path 0 for no object.
    PPtr<Mirel::Material> reference(17);
    EXPECT_EQ(Write(reference, kNoTransferOptions), StoredReference(17, 0));
    reference.SetInstanceID(0);
    EXPECT_EQ(Write(reference, kReadWriteFromSerializedFile), StoredReference(0, 0));
}

// Counts and lengths in hostile data: each must flag the reader and leave the value empty before
// anything is allocated from it.
TEST(BinaryTransfers, CountsBeyondTheRemainingBytesAreRefused)
{
    // Builds a count followed by tail bytes of 0x11. The filler need not form valid elements,
    // because a refused count must stop the read before it gets to them.
    auto prefixed = [](int32_t count, size_t tail) {
        ByteBuilder b;
        b.Add(count);
        b.bytes.resize(b.bytes.size() + tail, 0x11);
        return b.bytes;
    };
    struct Case
    {
        const char* what;
        Bytes bytes;
        size_t objectSize;
        bool corrupted;
    };
    // The tail is 8 bytes, so a length of 8 fits and 9 does not. In the last case the object ends
    // at byte 11, which leaves 7 bytes after the length although the source holds 8.
    const Case stringCases[] = {
        {"huge length", prefixed(0x7FFFFFFF, 8), SIZE_MAX, true},
        {"negative length", prefixed(-1, 8), SIZE_MAX, true},
        {"one byte short", prefixed(9, 8), SIZE_MAX, true},
        {"exactly fits", prefixed(8, 8), SIZE_MAX, false},
        {"fits the source but not the object", prefixed(8, 8), 11, true},
    };
    for (const Case& c : stringCases)
    {
        LogCapture capture;
        // Starts with text in it, so an empty value afterwards shows that the refusal cleared it.
        core::string value("kept?");
        const ReadResult result = Read<false>(c.bytes, value, kNoTransferOptions, c.objectSize);
        EXPECT_EQ(result.corrupted, c.corrupted) << c.what;
        EXPECT_EQ(value.empty(), c.corrupted) << c.what;
        EXPECT_EQ(capture.Text().find("is corrupted!") != std::string::npos, c.corrupted) << c.what;
    }

    // The count is checked against 16 bytes, so 4 integers fit and 5 need 20. 0x40000000 times 4
    // is 2 to the power 32, which wraps to 0 in 32-bit arithmetic and would then seem to fit.
    const Case arrayCases[] = {
        {"huge count", prefixed(0x40000000, 16), SIZE_MAX, true},
        {"negative count", prefixed(INT32_MIN, 16), SIZE_MAX, true},
        {"count times width too many", prefixed(5, 16), SIZE_MAX, true},
        {"exactly fits", prefixed(4, 16), SIZE_MAX, false},
    };
    for (const Case& c : arrayCases)
    {
        LogCapture capture;
        dynamic_array<int32_t> ints;
        ints.push_back(3);
        EXPECT_EQ(Read<false>(c.bytes, ints, kNoTransferOptions, c.objectSize).corrupted, c.corrupted) << c.what;
        EXPECT_EQ(ints.empty(), c.corrupted) << c.what;
        // A string takes at least its 4-byte length: 5 strings cannot fit in 16 bytes.
        if (c.corrupted)
        {
            std::vector<core::string> strings(2);
            EXPECT_TRUE(Read<false>(c.bytes, strings, kNoTransferOptions, c.objectSize).corrupted) << c.what;
            EXPECT_TRUE(strings.empty()) << c.what;
        }
    }

    // Both ways of binding the reader check the same bytes, also when the values end exactly at a
    // block boundary (4 + 63 * 4 = 256).
    for (const bool bindThroughTransfer : {true, false})
    {
        // With 252 bytes after the count, 63 integers use them up exactly and 64 need 256, four
        // too many.
        for (const int32_t count : {63, 64})
        {
            LogCapture capture;
            const Bytes stored = prefixed(count, 252);
            dynamic_array<uint8_t> data;
            data.assign(stored.data(), stored.data() + stored.size());
            MemoryCacheReader source(data);
            BinaryReadTransfer transfer;
            if (bindThroughTransfer)
                transfer.Init(source, 0, data.size());
            else
                transfer.GetCachedReader().Init(source, 0, data.size());
            dynamic_array<int32_t> ints;
            transfer.Transfer(ints, "ints");
            EXPECT_EQ(transfer.IsCorrupted(), count == 64) << count;
            EXPECT_EQ(ints.size(), count == 64 ? 0u : 63u) << count;
            // A refused count leaves the reader just after the count, at byte 4. The accepted
            // array takes it to the end of the data at 256.
            EXPECT_EQ(transfer.GetCachedReader().End(), count == 64 ? 4u : 256u) << count;
        }
    }

    // Map entries take at least key and value: two 4-byte strings are 8 bytes, so 3 entries of
    // string to string cannot fit in 16.
    {
        LogCapture capture;
        // The entry already present has to be gone after the refusal. Three entries would need at
        // least 3 * 8 = 24 bytes.
        std::map<core::string, core::string> map{{"k", "v"}};
        EXPECT_TRUE(Read<false>(prefixed(3, 16), map).corrupted);
        EXPECT_TRUE(map.empty());
    }
    // The swapped read checks the count in its own byte order.
    {
        LogCapture capture;
        dynamic_array<uint8_t> bytes;
        ByteBuilder b;
        b.bigEndian = true;
        // The count asks for 0x10000000 one-byte elements while only four bytes remain.
        b.Add(int32_t(0x10000000)).Add(int32_t(0));
        EXPECT_TRUE(Read<true>(b.bytes, bytes).corrupted);
        EXPECT_TRUE(bytes.empty());
    }
    // A typeless size beyond the data reads as 0 and nothing is skipped.
    {
        LogCapture capture;
        ByteBuilder b;
        // One byte follows the size, far less than it claims. Keeping the claimed value would let
        // a caller size a buffer from it, so m_Size must come back as 0.
        b.Add(uint8_t(9)).Add(int32_t(0x7FFFFFF0)).Add(uint8_t(7));
        TypelessField read;
        EXPECT_TRUE(Read<false>(b.bytes, read).corrupted);
        EXPECT_EQ(read.m_Size, 0);
    }
}

// The tree example: an int and a string under the class root.
struct NamedCounter
{
    int32_t m_Count = 0;
    core::string m_Name;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version belongs to the structure being transferred. The tree gives 3 to the root and
        // leaves the field's node at 1.
        transfer.SetVersion(3);
        TRANSFER(m_Count);
        TRANSFER(m_Name);
    }
};

TEST(TypeTreeBuildTransfer, IntThenStringGivesSixNodes)
{
    NamedCounter object;
    TypeTree tree;
    BuildTypeTree(object, "NamedCounter", tree, kNoTransferOptions);
    // A line shows type, name, size, index and meta flags, with [] marking an array node. The
    // string has no fixed size, which makes the root -1 too, and the index counts nodes in the
    // order they are visited.
    EXPECT_EQ(Dump(tree, "size index meta array"), "NamedCounter Base -1 0 0x8000\n"
                                                   "  int m_Count 4 1 0x0\n"
                                                   "  string m_Name -1 2 0x8000\n"
                                                   "    Array Array -1 3 0x4001 []\n"
                                                   "      int size 4 4 0x1\n"
                                                   "      char data 1 5 0x1\n");
    EXPECT_EQ(tree.GetNodes()[0].m_Version, 3);
    EXPECT_EQ(tree.GetNodes()[1].m_Version, 1);
    // Offsets are measured from the start of the object in memory, not in the stored data. The
    // root is at 0 and the fields match offsetof.
    EXPECT_EQ(tree.GetByteOffset(TypeTreeIterator(&tree, 0)), 0);
    EXPECT_EQ(tree.GetByteOffset(TypeTreeIterator(&tree, 1)), int32_t(offsetof(NamedCounter, m_Count)));
    EXPECT_EQ(tree.GetByteOffset(TypeTreeIterator(&tree, 2)), int32_t(offsetof(NamedCounter, m_Name)));
}

// A structure of fixed size: two 4-byte floats give 8 bytes in the tree, both as a field and as an
// array element.
struct TwoFloats
{
    MIREL_DECLARE_SERIALIZE(TwoFloats)
    float x = 0;
    float y = 0;
};

template <class TransferFunction>
void TwoFloats::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
}

// Holds one field of each kind whose nodes the tree test spells out. The containers stay empty,
// and their element types must still be described.
struct Layouts
{
    TwoFloats m_Point;
    dynamic_array<TwoFloats> m_Points;
    PPtr<Object> m_Target;
    std::map<int32_t, float> m_Weights;
    StreamingInfo m_Info;
    int32_t m_Size = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Point);
        TRANSFER(m_Points);
        TRANSFER(m_Target);
        TRANSFER(m_Weights);
        transfer.TransferStreamingInfo("m_Info", m_Info);
        transfer.TransferTypelessSize(m_Size, "m_Data");
        // No buffer is needed, since building a tree records the layout and not the data.
        transfer.TransferTypelessBytes(m_Size, nullptr);
    }
};

TEST(TypeTreeBuildTransfer, StructuresArraysReferencesMapsAndRawData)
{
    Layouts object;
    TypeTree tree;
    BuildTypeTree(object, "Layouts", tree, kNoTransferOptions);
    // Sizes add up where all children are fixed: the reference is 4 + 8 = 12 and the map's pair 4
    // + 4 = 8. A node that contains an array is -1, and so are its parents. The element under
    // Array describes one entry, however many the container holds.
    EXPECT_EQ(Dump(tree, "size index meta array"), "Layouts Base -1 0 0x8000\n"
                                                   "  TwoFloats m_Point 8 1 0x0\n"
                                                   "    float x 4 2 0x0\n"
                                                   "    float y 4 3 0x0\n"
                                                   "  vector m_Points -1 4 0x0\n"
                                                   "    Array Array -1 5 0x0 []\n"
                                                   "      int size 4 6 0x0\n"
                                                   "      TwoFloats data 8 7 0x0\n"
                                                   "        float x 4 8 0x0\n"
                                                   "        float y 4 9 0x0\n"
                                                   "  PPtr<Object> m_Target 12 10 0x0\n"
                                                   "    int m_FileID 4 11 0x0\n"
                                                   "    SInt64 m_PathID 8 12 0x0\n"
                                                   "  map m_Weights -1 13 0x0\n"
                                                   "    Array Array -1 14 0x0 []\n"
                                                   "      int size 4 15 0x0\n"
                                                   "      pair data 8 16 0x0\n"
                                                   "        int first 4 17 0x0\n"
                                                   "        float second 4 18 0x0\n"
                                                   "  StreamingInfo m_Info -1 19 0x8000\n"
                                                   "    unsigned int offset 4 20 0x0\n"
                                                   "    unsigned int size 4 21 0x0\n"
                                                   "    string path -1 22 0x8000\n"
                                                   "      Array Array -1 23 0x4001 []\n"
                                                   "        int size 4 24 0x1\n"
                                                   "        char data 1 25 0x1\n"
                                                   "  TypelessData m_Data -1 26 0x4000 []\n"
                                                   "    int size 4 27 0x0\n"
                                                   "    UInt8 data 1 28 0x0\n");
}

struct SetHolder
{
    std::set<uint32_t> m_Set;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Set);
    }
};

// A set is stored as a vector is: its count, then its elements in key order; a read takes stored
// elements in any order and keeps one of equal ones.
TEST(SetTransfers, StoredAsAVectorOfItsElementsInKeyOrder)
{
    SetHolder holder;
    // The largest unsigned value must come last; compared as a signed number it would be -1 and
    // come first.
    holder.m_Set = {30, 7, 0xFFFFFFFFu};
    EXPECT_EQ(Write(holder), ByteBuilder().Add(int32_t(3)).Add(7u).Add(30u).Add(0xFFFFFFFFu).bytes);

    struct Case
    {
        bool swapped;
        std::vector<uint32_t> stored;
        std::set<uint32_t> read;
    };
    // The first case stores four elements and keeps three, because 5 appears twice. The reader
    // must still take all 4 + 4 * 4 = 20 bytes.
    const Case cases[] = {{false, {5, 1, 5, 3}, {1, 3, 5}}, {true, {9, 2}, {2, 9}}, {false, {}, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored.size());
        ByteBuilder bytes;
        bytes.bigEndian = c.swapped;
        bytes.Add(int32_t(c.stored.size()));
        for (uint32_t value : c.stored)
            bytes.Add(value);
        SetHolder read;
        // An old element that is in none of the cases, so a read that added to the set instead of
        // replacing it would fail.
        read.m_Set = {42};
        const ReadResult result = c.swapped ? Read<true>(bytes.bytes, read) : Read<false>(bytes.bytes, read);
        EXPECT_FALSE(result.corrupted);
        EXPECT_EQ(result.consumed, bytes.bytes.size());
        EXPECT_EQ(read.m_Set, c.read);
    }

    SetHolder refused;
    refused.m_Set = {1};
    // A count of 1000 needs 4000 bytes and four are present, so the read is refused and the old
    // element is dropped.
    EXPECT_TRUE(Read<false>(ByteBuilder().Add(int32_t(1000)).Add(1u).bytes, refused).corrupted);
    EXPECT_TRUE(refused.m_Set.empty());

    TypeTree tree;
    BuildTypeTree(holder, "SetHolder", tree, kNoTransferOptions);
    // Apart from the type name, a set has the same nodes as a vector: an array with a size and one
    // element.
    EXPECT_EQ(Dump(tree, "size array"), "SetHolder Base -1\n"
                                        "  set m_Set -1\n"
                                        "    Array Array -1 []\n"
                                        "      int size 4\n"
                                        "      unsigned int data 4\n");
}

// Has a plain field, one flagged to be left out of the index, and a structure whose flags should
// reach its children.
struct FlaggedFields
{
    int32_t m_A = 0;
    int32_t m_B = 0;
    TwoFloats m_C;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_A);
        TRANSFER_WITH_FLAGS(m_B, kOmitFromIndexMetaFlag);
        TRANSFER_WITH_FLAGS(m_C, 0x41);
    }
};

TEST(TypeTreeBuildTransfer, OmittedIndicesAndInheritedMetaFlags)
{
    FlaggedFields object;
    TypeTree tree;
    BuildTypeTree(object, "FlaggedFields", tree, kOmitFlaggedNodesFromIndex);
    // m_B gets -1 and uses up no number, so m_C follows m_A with 2. The root still counts its
    // bytes: 4 + 4 + 8 = 16. The 0x41 given to m_C appears on x and y as well, while m_A is
    // unaffected.
    EXPECT_EQ(Dump(tree, "size index meta array"), "FlaggedFields Base 16 0 0x0\n"
                                                   "  int m_A 4 1 0x0\n"
                                                   "  int m_B 4 -1 0x1000\n"
                                                   "  TwoFloats m_C 8 2 0x41\n"
                                                   "    float x 4 3 0x41\n"
                                                   "    float y 4 4 0x41\n");

    // Without the option the flagged field keeps its place in the count.
    BuildTypeTree(object, "FlaggedFields", tree, kNoTransferOptions);
    // The same tree object was built a second time, and its nodes were replaced, not added to.
    // Node 5 is the y of m_C.
    EXPECT_EQ(tree.GetNodes()[2].m_Index, 2);
    EXPECT_EQ(tree.GetNodes()[5].m_Index, 5);
}

TEST(TypeTreeBuildTransfer, ScriptFieldOffsetsCarryTheTopBit)
{
    TwoFloats host;
    TwoFloats script;
    TwoFloats elsewhere;
    TypeTree tree;
    // The transfer knows the address range of the host and, after the next call, that of the
    // script instance. A field's offset depends on which range its address falls in.
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &host, sizeof(host));
    transfer.SetScriptInstance(&script, sizeof(script));
    // Opens the root as node 0, so the three fields become nodes 1 to 3. EndTransfer has to close
    // it again.
    transfer.BeginTransfer("Base", "Host", &host, kNoTransferFlags);
    transfer.Transfer(host.y, "y");
    transfer.Transfer(script.y, "script");
    transfer.Transfer(elsewhere.x, "elsewhere");
    transfer.EndTransfer();
    EXPECT_EQ(tree.GetByteOffset(TypeTreeIterator(&tree, 1)), int32_t(offsetof(TwoFloats, y)));
    // The field is 4 bytes into the script instance, so the stored offset is 0x80000004. The top
    // bit keeps it apart from offset 4 in the host.
    EXPECT_EQ(tree.GetByteOffset(TypeTreeIterator(&tree, 2)), int32_t(0x80000000u | offsetof(TwoFloats, y)));
    // This object lies in neither range, so there is no offset to give and the result is -1.
    EXPECT_EQ(tree.GetByteOffset(TypeTreeIterator(&tree, 3)), -1);
}

// Places references directly in fields, in an array and as map values. The integers and the map
// keys are there to show that plain numbers are not taken for references.
struct Referrer
{
    PPtr<Object> m_Plain;
    PPtr<Object> m_Followed;
    dynamic_array<PPtr<Object>> m_List;
    dynamic_array<int32_t> m_Numbers;
    std::map<int32_t, PPtr<Object>> m_Named;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Plain);
        TRANSFER_WITH_FLAGS(m_Followed, kFollowReferenceMetaFlag);
        TRANSFER_WITH_FLAGS(m_List, 0x2);
        TRANSFER(m_Numbers);
        TRANSFER(m_Named);
    }
};

TEST(InstanceIdRemapTransfer, VisitsEveryReferenceUnderItsFlags)
{
    // Both passes must produce the same visits; what differs is whether the ids returned by the
    // functor are stored in the object.
    for (const bool writeBack : {false, true})
    {
        Referrer object;
        object.m_Plain = PPtr<Object>(1);
        object.m_Followed = PPtr<Object>(2);
        object.m_List.push_back(PPtr<Object>(3));
        // A null reference in the list, which must be visited like the others.
        object.m_List.push_back(PPtr<Object>(0));
        object.m_Numbers.push_back(5);
        object.m_Named[7] = PPtr<Object>(4);

        RecordingIDFunctor functor([](InstanceID id) { return id + 100; });
        InstanceIdRemapTransfer transfer(functor, writeBack);
        // Flags pushed before the transfer are combined with those of each field: 0x100 with the
        // list's 0x2 gives 0x102 for its elements. The push needs a matching pop, after which the
        // flags are 0 again.
        transfer.PushTransferMetaFlags(0x100);
        transfer.TransferRoot(object, "Referrer");
        transfer.PopTransferMetaFlags();
        EXPECT_EQ(transfer.GetCurrentMetaFlags(), 0u);

        // Visits come in field order, with the two list elements side by side. Neither the number
        // 5 nor the map key 7 appears.
        const std::vector<std::pair<InstanceID, uint32_t>> expected = {
            {1, 0x100}, {2, 0x140}, {3, 0x102}, {0, 0x102}, {4, 0x100}};
        EXPECT_EQ(functor.visits, expected);
        // With write-back each reference takes the functor's result, so 1 becomes 101 and even the
        // null reference becomes 100. Without it the ids stay as they were.
        const int32_t shift = writeBack ? 100 : 0;
        EXPECT_EQ(object.m_Plain.GetInstanceID(), 1 + shift);
        EXPECT_EQ(object.m_Followed.GetInstanceID(), 2 + shift);
        EXPECT_EQ(object.m_List[0].GetInstanceID(), 3 + shift);
        EXPECT_EQ(object.m_List[1].GetInstanceID(), 0 + shift);
        EXPECT_EQ(object.m_Numbers[0], 5);
        EXPECT_EQ(object.m_Named[7].GetInstanceID(), 4 + shift);
    }
}
}
} // namespace transfer_tests
