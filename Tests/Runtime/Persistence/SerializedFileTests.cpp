/*
 * Writes small serialized files, opens them again and checks the objects, tables, result codes and
 * log messages that come out. The usual path is Fill for known values, SerializedFileWriter for
 * the bytes, OpenBytes for an open AssetDataFile and Read plus ExpectFilled for each object. Store
 * takes a side road: it yields a type tree and raw data that a test can alter, or file under
 * another class id, before AddObjectData. Damaged files are good ones with a few bytes
 * overwritten, and formats below 9 are put together by hand with Bytes and OldFile. The byte-order
 * checks take a little-endian host for granted.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeIO.h"
#include "Tests/Runtime/Persistence/SerializedFileTestClasses.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Lets unique_ptr give an object back through the engine's allocator macro, under the same label
// MakeObject allocated it with; plain delete would not match MIREL_NEW.
struct ObjectDeleter
{
    void operator()(Object* object) const { MIREL_DELETE(object, kMemBaseObject); }
};

// Objects handed to AddObject or ReadObject are made here, on the heap. The samples that tests
// keep on the stack serve only as a source of values for Store and ExpectFilled and never get
// their class bits set.
template <class T>
std::unique_ptr<T, ObjectDeleter> MakeObject()
{
    // The first kMemBaseObject is the allocation's label, the second is the argument of T's
    // constructor.
    T* object = MIREL_NEW(T, kMemBaseObject, kMemBaseObject);
    object->SetClassBits();
    return std::unique_ptr<T, ObjectDeleter>(object);
}

// Gives every field a value that follows from i, so an object read back can be tied to the one
// written. For i = 1 that is count 0x01020305, name "sample 1", values {1, -2, 300}, enabled, big
// 0x1122334455667789 and scale 0.5. The bytes of the two large constants all differ, so a missed
// or doubled byte swap shows.
void Fill(StoredSample& sample, int i)
{
    // Large enough for any int: seven characters of text, at most eleven for the number and the
    // closing zero make 19.
    char name[32];
    std::snprintf(name, sizeof(name), "sample %d", i);
    sample.m_Count = 0x01020304 + i;
    sample.m_Name.assign(name);
    sample.m_Values = {int16_t(i), -2, 300};
    sample.m_Enabled = (i % 2) != 0;
    sample.m_Big = 0x1122334455667788LL + i;
    sample.m_Scale = 0.5 * i;
}

// Builds the expected values with Fill itself, so a change there needs no second edit here. The
// checks are EXPECTs, so one run lists every field that differs. Comparing the doubles exactly is
// right, because 0.5 * i has an exact binary form for every int.
void ExpectFilled(const StoredSample& sample, int i)
{
    StoredSample expected(kMemBaseObject);
    Fill(expected, i);
    EXPECT_EQ(sample.m_Count, expected.m_Count);
    EXPECT_STREQ(sample.m_Name.c_str(), expected.m_Name.c_str());
    EXPECT_EQ(sample.m_Values, expected.m_Values);
    EXPECT_EQ(sample.m_Enabled, expected.m_Enabled);
    EXPECT_EQ(sample.m_Big, expected.m_Big);
    EXPECT_EQ(sample.m_Scale, expected.m_Scale);
}

// An object's stored native form and its tree.
struct Stored
{
    TypeTree tree;
    dynamic_array<uint8_t> data;
};

// Runs the object through two transfers, one that describes its fields and one that writes them,
// both with the same flags so that tree and data agree. The data is in the host's byte order;
// whoever needs the other order swaps it afterwards, as the version 8 fixture does with
// SwapStoredData.
Stored Store(Object& object)
{
    Stored stored;
    TypeTreeBuildTransfer build(stored.tree, kReadWriteFromSerializedFile);
    object.TransferGenerateTypeTree(build);
    MemoryCacheWriter sink(stored.data);
    BinaryWriteTransfer write(kReadWriteFromSerializedFile);
    write.Begin(sink);
    object.TransferWrite(write);
    // Only an EXPECT, since a function that returns a value cannot use ASSERT; a failed write
    // marks the test as failed and the bytes are returned all the same.
    EXPECT_TRUE(write.Finish());
    return stored;
}

Stored StoreSample(int i)
{
    StoredSample sample(kMemBaseObject);
    Fill(sample, i);
    return Store(sample);
}

// Sets just the three choices most tests vary. Engine version and target platform keep the
// writer's defaults, and the tests about those two overwrite them on the returned value.
SerializedFileWriteSettings Settings(uint32_t version, bool bigEndian = false, bool typeTrees = true)
{
    SerializedFileWriteSettings settings;
    settings.formatVersion = version;
    settings.bigEndian = bigEndian;
    settings.typeTrees = typeTrees;
    return settings;
}

// The contents follow the position in ids, not the id: with {2, 4, 6} the object 6 is filled with
// i = 2, and that index is what ExpectFilled needs. An empty list gives a file without objects.
dynamic_array<uint8_t> WriteSamples(const SerializedFileWriteSettings& settings, const std::vector<int64_t>& ids)
{
    SerializedFileWriter writer(settings);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto sample = MakeObject<StoredSample>();
        Fill(*sample, int(i));
        EXPECT_TRUE(writer.AddObject(ids[i], *sample));
    }
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(writer.Write(bytes));
    return bytes;
}

dynamic_array<uint8_t> Finish(const SerializedFileWriter& writer)
{
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(writer.Write(bytes));
    return bytes;
}

// The order of the members matters. Members are destroyed in reverse, so file and the reader it
// owns go before bytes, and a reader that points into bytes never outlives them.
struct Opened
{
    dynamic_array<uint8_t> bytes;
    AssetDataFile file;
    int result = 0;
};

// Returns the result instead of asserting it, because many tests expect the open to fail. The
// object lives on the heap so that bytes and file keep their address when the pointer is handed
// on. The name "test.assets" is the one the log checks look for.
std::unique_ptr<Opened> OpenBytes(const dynamic_array<uint8_t>& bytes, uint32_t options = 0)
{
    auto opened = std::make_unique<Opened>();
    opened->bytes.assign(bytes.begin(), bytes.end());
    opened->result = opened->file.Open(std::make_unique<MemoryCacheReader>(opened->bytes), "test.assets", options);
    return opened;
}

// The header's words are big endian even in a file whose contents are little endian, so they need
// their own accessors. Bytes 00 00 01 2C give 300. Each byte is widened to uint32_t before the
// shift, because a promoted int would run into its sign bit for bytes from 0x80 up. The caller
// makes sure that four bytes exist at offset.
uint32_t GetBigEndian32(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    return (uint32_t(bytes[offset]) << 24) | (uint32_t(bytes[offset + 1]) << 16) | (uint32_t(bytes[offset + 2]) << 8) |
           uint32_t(bytes[offset + 3]);
}

// Overwrites four bytes that must already exist; the buffer does not grow. 0x02000000 is stored as
// 02 00 00 00, which is how the header test changes the single byte at 16.
void SetBigEndian32(dynamic_array<uint8_t>& bytes, size_t offset, uint32_t value)
{
    bytes[offset] = uint8_t(value >> 24);
    bytes[offset + 1] = uint8_t(value >> 16);
    bytes[offset + 2] = uint8_t(value >> 8);
    bytes[offset + 3] = uint8_t(value);
}

// Reads through locals, so a caller may leave out either output. Both outputs are stored whatever
// the result, so after kNotFound a caller sees false and not its own starting value. The object is
// read as persistent; a test that wants otherwise calls ReadObject itself.
ReadObjectResult Read(AssetDataFile& file, int64_t pathID, Object& object, bool* throughTree = nullptr,
                      const TypeTree** tree = nullptr)
{
    bool through = false;
    const TypeTree* stored = nullptr;
    const ReadObjectResult result = file.ReadObject(pathID, 1, true, &stored, &through, object);
    if (throughTree != nullptr)
        *throughTree = through;
    if (tree != nullptr)
        *tree = stored;
    return result;
}

// --- Round trips ---

TEST(SerializedFile, WrittenFilesReadBackInEveryVersionAndByteOrder)
{
    // Nine versions, two byte orders and files with and without trees make 36 files, each written,
    // opened and read in full.
    for (uint32_t version = 9; version <= 17; ++version)
    {
        for (bool bigEndian : {false, true})
        {
            for (bool typeTrees : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "version " << version << " big " << bigEndian << " trees " << typeTrees);
                // Path ids beyond 32 bits only where the table stores 64 bits.
                const int64_t far = version >= 14 ? (int64_t(1) << 40) : 100000;
                // Unsorted on purpose of the lookup: the highest id comes first and one is
                // negative, so neither FindObject nor GetHighestID can pass by relying on the
                // order of adding or on unsigned comparison.
                const std::vector<int64_t> ids = {far, -3, 1, 7};
                auto opened = OpenBytes(WriteSamples(Settings(version, bigEndian, typeTrees), ids));
                ASSERT_EQ(opened->result, kSerializedFileOpened);
                AssetDataFile& file = opened->file;
                // Swapped means different from the host, which equals big endian only on a
                // little-endian host.
                EXPECT_EQ(file.IsSwapped(), bigEndian);
                EXPECT_EQ(file.HasTypeTrees(), typeTrees);
                EXPECT_EQ(file.GetTargetPlatform(), kSerializedFileTargetPlatform);
                EXPECT_EQ(file.GetHighestID(), far);
                ASSERT_EQ(file.GetObjects().size(), ids.size());
                for (size_t i = 0; i < ids.size(); ++i)
                {
                    const ObjectEntry* entry = file.FindObject(ids[i]);
                    ASSERT_NE(entry, nullptr);
                    EXPECT_EQ(entry->classID, StoredSample::kClassID);
                    // Object data starts on a multiple of eight in every version the writer makes.
                    EXPECT_EQ(entry->byteStart % 8, 0u);
                    auto sample = MakeObject<StoredSample>();
                    // Starts as the opposite of what is expected, so the check below cannot pass
                    // on a value that was never stored.
                    bool throughTree = true;
                    const TypeTree* tree = nullptr;
                    ASSERT_EQ(Read(file, ids[i], *sample, &throughTree, &tree), ReadObjectResult::kRead);
                    ExpectFilled(*sample, int(i));
                    // The stored layout is today's, so the plain binary read serves it.
                    EXPECT_FALSE(throughTree);
                    EXPECT_EQ(tree != nullptr, typeTrees);
                    EXPECT_TRUE(sample->IsPersistent());
                    // The first stored field as it lies in the file.
                    int32_t first;
                    // byteStart counts from the start of the stream here. Copying with memcpy
                    // avoids a cast to int32_t* on a byte buffer.
                    std::memcpy(&first, opened->bytes.data() + entry->byteStart, 4);
                    // In a big-endian file the count of object 0 lies as 01 02 03 04. A
                    // little-endian host loads that as 0x04030201, and the swap brings back
                    // 0x01020304.
                    EXPECT_EQ(bigEndian ? serialize_detail::ByteSwapped(first) : first, 0x01020304 + int(i));
                }
            }
        }
    }
}

// Stores StoredSampleOld's tree and data under StoredSample's class id, which is how a file from
// before a layout change looks. The fields are then matched through the stored tree: count and
// name arrive, m_Legacy has no place to go and is passed over.
TEST(SerializedFile, AnOlderStoredLayoutIsReadThroughTheConvertingRead)
{
    for (uint32_t version : {9u, 12u, 13u, 16u, 17u})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << " big " << bigEndian);
            StoredSampleOld old(kMemBaseObject);
            old.m_Count = 42;
            old.m_Legacy = 99;
            old.m_Name.assign("old");
            const Stored stored = Store(old);
            SerializedFileWriter writer(Settings(version, bigEndian));
            ASSERT_TRUE(writer.AddObjectData(5, StoredSample::kClassID, stored.tree, stored.data));
            auto opened = OpenBytes(Finish(writer));
            ASSERT_EQ(opened->result, kSerializedFileOpened);

            // Reads the same object twice from one open file, so whatever the type entry remembers
            // from the first read must not change the second.
            for (int round = 0; round < 2; ++round)
            {
                auto sample = MakeObject<StoredSample>();
                sample->m_Big = 1234;
                bool throughTree = false;
                LogCapture log;
                ASSERT_EQ(Read(opened->file, 5, *sample, &throughTree), ReadObjectResult::kRead);
                EXPECT_TRUE(throughTree);
                EXPECT_EQ(sample->m_Count, 42);
                EXPECT_STREQ(sample->m_Name.c_str(), "old");
                // Missing fields come from the reset, not from the object's earlier state.
                EXPECT_EQ(sample->m_Big, 0);
                EXPECT_EQ(sample->m_Scale, 1.0);
                // Skipped stored fields are no mismatch.
                EXPECT_EQ(log.Text().find("Mismatched"), std::string::npos);
            }
            // The key depends on the version: from 17 on it is an index into the type table, whose
            // only entry is 0, and below that it is the class id.
            const TypeEntry* type = opened->file.FindType(version >= 17 ? 0 : StoredSample::kClassID);
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(type->layoutState, 1);
        }
    }
}

TEST(SerializedFile, OpensFromAFilePath)
{
    const dynamic_array<uint8_t> bytes = WriteSamples(Settings(17, false, true), {1, 2});
    const std::string path = testing::TempDir() + "serialized-file-test.assets";
    {
        // The inner scope closes the stream, and so flushes it, before the file is opened for
        // reading.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    AssetDataFile file;
    ASSERT_EQ(file.Open(path.c_str(), {}, kSerializedFileCacheSize, 0), kSerializedFileOpened);
    EXPECT_STREQ(file.GetPath(), path.c_str());
    // Opening by path adds this option by itself; the call above passed 0.
    EXPECT_EQ(file.GetOptions() & kSerializedFileTransfer, kSerializedFileTransfer);
    auto sample = MakeObject<StoredSample>();
    ASSERT_EQ(Read(file, 2, *sample), ReadObjectResult::kRead);
    // Id 2 was second in the list, so its contents are those of index 1.
    ExpectFilled(*sample, 1);

    AssetDataFile missing;
    EXPECT_EQ(missing.Open((path + ".missing").c_str(), {}, kSerializedFileCacheSize, 0), kSerializedFileOpenFailed);
    std::remove(path.c_str());
}

// Puts 64 foreign bytes before the file and passes 64 as the start. Every offset in the header and
// the object table then has to be taken from there; an offset used without the start would land in
// the filler or in the wrong part of the file.
TEST(SerializedFile, FileEmbeddedAtAnOffsetReadsFromThere)
{
    const dynamic_array<uint8_t> file = WriteSamples(Settings(15, true, false), {3});
    dynamic_array<uint8_t> stream;
    stream.resize(64, 0xEE);
    for (uint8_t byte : file)
        stream.push_back(byte);
    // Filled by hand, since OpenBytes has no parameter for a start offset.
    Opened opened;
    opened.bytes.assign(stream.begin(), stream.end());
    ASSERT_EQ(opened.file.Open(std::make_unique<MemoryCacheReader>(opened.bytes), "archive", 0, 64), kSerializedFileOpened);
    auto sample = MakeObject<StoredSample>();
    ASSERT_EQ(Read(opened.file, 3, *sample), ReadObjectResult::kRead);
    ExpectFilled(*sample, 0);
}

// --- Header results ---

TEST(SerializedFile, HeaderChecksGiveTheirResults)
{
    // The cases replace one header word each: metadata size at 0, file size at 4, version at 8,
    // data offset at 12 (only read here) and the byte order at 16.
    const dynamic_array<uint8_t> good = WriteSamples(Settings(17, false, true), {1});
    const uint32_t fileSize = GetBigEndian32(good, 4);
    const uint32_t dataOffset = GetBigEndian32(good, 12);
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
        int expected;
    };
    // The file size is tried from both sides. One more than the stream holds is refused, and one
    // less is refused too, because the last object ends exactly at the file's end and no longer
    // fits.
    const Case cases[] = {
        {"unchanged", 8, 17, kSerializedFileOpened},
        {"version 18", 8, 18, kSerializedFileVersionTooNew},
        {"version 1", 8, 1, kSerializedFileOpenFailed},
        {"metadata size all ones", 0, 0xFFFFFFFF, kSerializedFileOpenFailed},
        {"metadata larger than the file", 0, fileSize, kSerializedFileOpenFailed},
        {"file size below data offset", 4, dataOffset - 1, kSerializedFileOpenFailed},
        {"file size past the stream", 4, fileSize + 1, kSerializedFileOpenFailed},
        {"file size 0", 4, 0, kSerializedFileOpenFailed},
        {"object ends one byte past the file", 4, fileSize - 1, kSerializedFileOpenFailed},
        {"endianness 2", 16, 0x02000000, kSerializedFileOpenFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<uint8_t> bytes;
        // Each case starts from a new copy, so the damage of one does not carry over into the
        // next.
        bytes.assign(good.begin(), good.end());
        SetBigEndian32(bytes, c.offset, c.value);
        EXPECT_EQ(OpenBytes(bytes)->result, c.expected);
    }

    // An empty stream, and one that is a single byte short of the 20-byte header.
    for (size_t length : {size_t(0), size_t(19)})
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(good.begin(), good.begin() + length);
        EXPECT_EQ(OpenBytes(bytes)->result, kSerializedFileOpenFailed);
    }
    // A version above the newest is refused before anything else is looked at.
    dynamic_array<uint8_t> header;
    // Apart from metadata size 0 and version 18 every word is all ones. The file size alone would
    // give kSerializedFileOpenFailed, so getting the version result shows which check comes first.
    header.resize(20, 0xFF);
    SetBigEndian32(header, 0, 0);
    SetBigEndian32(header, 8, 18);
    EXPECT_EQ(OpenBytes(header)->result, kSerializedFileVersionTooNew);
}

// These are format strings: the caller puts the file's path in place of %s, so a changed text must
// keep exactly that one placeholder.
TEST(SerializedFile, OpenResultsHaveTheCallersMessages)
{
    EXPECT_STREQ(GetSerializedFileOpenMessageFormat(kSerializedFileVersionTooNew),
                 "Failed to load '%s' because its serialized file version is higher than what this version of Mirel "
                 "supports.");
    EXPECT_STREQ(GetSerializedFileOpenMessageFormat(kSerializedFileOpenFailed),
                 "Unknown error occurred while loading '%s'.");
}

// --- Metadata checks ---

TEST(SerializedFile, AnotherBuildTargetIsRefusedWithItsNumber)
{
    SerializedFileWriteSettings settings = Settings(17);
    // Only the platform differs from a file that opens, so the refusal and the 13 in the message
    // must both come from it.
    settings.targetPlatform = 13;
    LogCapture log;
    EXPECT_EQ(OpenBytes(WriteSamples(settings, {1}))->result, kSerializedFileOpenFailed);
    EXPECT_NE(log.Text().find("The file can not be loaded because it was created for another build target that is not "
                              "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                              "target platform that it is used by.\nFile's Build target is: 13\n"),
              std::string::npos);
}

// Tries both sides of the 16-bit limit: 65535 still opens, 65536 does not. The writer takes both,
// so the refusal belongs to the open.
TEST(SerializedFile, ClassIdsBeyondSixteenBitsAreRefused)
{
    const Stored stored = StoreSample(0);
    for (ClassID classID : {65535, 65536})
    {
        SCOPED_TRACE(classID);
        SerializedFileWriter writer(Settings(17));
        ASSERT_TRUE(writer.AddObjectData(1, classID, stored.tree, stored.data));
        LogCapture log;
        const int result = OpenBytes(Finish(writer))->result;
        if (classID == 65535)
        {
            EXPECT_EQ(result, kSerializedFileOpened);
            continue;
        }
        EXPECT_EQ(result, kSerializedFileOpenFailed);
        EXPECT_NE(log.Text().find("Invalid serialized file version. File: \"test.assets\" uses new 32-bit ClassIDs "
                                  "and cannot be loaded with this version anymore."),
                  std::string::npos);
    }
}

// Without trees the stored data can only be read as today's layout, so the open goes by the engine
// version. A file without objects has nothing to misread and opens with any text, and so does one
// opened with kBuiltinResourceFile.
TEST(SerializedFile, FilesWithoutTypeTreesMustCarryThisEngineVersion)
{
    struct Case
    {
        const char* version;
        bool objects;
        uint32_t options;
        bool opens;
    };
    // Where a number follows a line break, it decides instead of the text before it: "5.4.0f1\n2"
    // opens, while "5.3.7f1\n3" is refused although its text matches. An empty version counts as a
    // mismatch.
    const Case cases[] = {
        {"5.3.7f1", true, 0, true},        {"5.3.8f1", true, 0, false},
        {"5.4.0f1\n2", true, 0, true},     {"5.3.7f1\n3", true, 0, false},
        {"", true, 0, false},              {"anything", false, 0, true},
        {"5.0.0f1", true, kBuiltinResourceFile, true},
    };
    for (const Case& c : cases)
    {
        for (uint32_t format : {12u, 17u})
        {
            SCOPED_TRACE(testing::Message() << '"' << c.version << "\" format " << format);
            SerializedFileWriteSettings settings = Settings(format, false, false);
            settings.engineVersion.assign(c.version);
            LogCapture log;
            const int result = OpenBytes(WriteSamples(settings, c.objects ? std::vector<int64_t>{1} : std::vector<int64_t>{}), c.options)->result;
            EXPECT_EQ(result, c.opens ? kSerializedFileOpened : kSerializedFileOpenFailed);
            if (!c.opens)
            {
                // The message quotes the stored version in full, so in the case with "\n3" the
                // line break and the number are part of the text searched for.
                const std::string message = std::string("Invalid serialized file version. File: \"test.assets\". "
                                                        "Expected version: 5.3.7f1. Actual version: ") +
                                            c.version + ".";
                EXPECT_NE(log.Text().find(message), std::string::npos);
            }
        }
    }
    // With type trees any version string opens.
    SerializedFileWriteSettings withTrees = Settings(17, false, true);
    withTrees.engineVersion.assign("1.0.0");
    EXPECT_EQ(OpenBytes(WriteSamples(withTrees, {1}))->result, kSerializedFileOpened);
}

// Shortens the metadata block byte by byte, down to nothing, and expects each length to be
// refused. That covers a cut inside every field of the block, in versions that lay it out
// differently.
TEST(SerializedFile, TruncatedMetadataFailsTheOpen)
{
    for (uint32_t version : {9u, 11u, 13u, 15u, 17u})
    {
        for (bool typeTrees : {false, true})
        {
            ExternalReference external;
            external.filePath.assign("sharedassets0.assets");
            SerializedFileWriter writer(Settings(version, false, typeTrees));
            auto sample = MakeObject<StoredSample>();
            ASSERT_TRUE(writer.AddObject(1, *sample));
            ASSERT_TRUE(writer.AddObject(2, *sample));
            writer.AddScriptType({1, 5});
            writer.AddExternal(external);
            const dynamic_array<uint8_t> good = Finish(writer);
            const uint32_t metadataSize = GetBigEndian32(good, 0);
            // Strings end at a zero byte or at the block's end, so a block cut inside the last
            // external's path and the user text still parses; any shorter one must not.
            const uint32_t trailingStrings = uint32_t(std::strlen("sharedassets0.assets")) + 2;
            // The path has 20 characters; with its closing zero and that of the empty user text 22
            // bytes may be lost, so the first cut that must fail is 23. The last one equals
            // metadataSize and leaves 0, so the subtraction below never wraps.
            for (uint32_t cut = trailingStrings + 1; cut <= metadataSize; ++cut)
            {
                SCOPED_TRACE(testing::Message() << "version " << version << " trees " << typeTrees << " cut " << cut);
                dynamic_array<uint8_t> bytes;
                bytes.assign(good.begin(), good.end());
                // Only the size in the header shrinks while the stream keeps all its bytes, so the
                // parser has to respect the block's end and cannot count on the stream running
                // out.
                SetBigEndian32(bytes, 0, metadataSize - cut);
                LogCapture log;
                EXPECT_EQ(OpenBytes(bytes)->result, kSerializedFileOpenFailed);
            }
        }
    }
}

TEST(SerializedFile, ExternalsAndScriptTypesAreKept)
{
    ExternalReference external;
    external.filePath.assign("sharedassets1.assets");
    external.type = 3;
    external.guid[0] = 1;
    // The four bytes of this word all differ, so reading it in the wrong byte order gives another
    // value.
    external.guid[3] = 0xABCDEF01;
    for (uint32_t version : {11u, 13u, 14u, 17u})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << " big " << bigEndian);
            SerializedFileWriter writer(Settings(version, bigEndian));
            // From version 14 on a script's local id has 64 bits, so 1 << 36 must survive. Below
            // that a value that fits in 32 bits is used.
            writer.AddScriptType({1, version >= 14 ? (int64_t(1) << 36) : 77});
            writer.AddExternal(external);
            auto sample = MakeObject<StoredSample>();
            // The last argument is an index into the script types added so far; 0 is the entry
            // from above, and GetObjectInfo must resolve it to that entry's file index 1.
            ASSERT_TRUE(writer.AddObject(4, *sample, 0));
            auto opened = OpenBytes(Finish(writer));
            ASSERT_EQ(opened->result, kSerializedFileOpened);
            AssetDataFile& file = opened->file;
            ASSERT_EQ(file.GetScriptTypes().size(), 1u);
            EXPECT_EQ(file.GetScriptTypes()[0].localID, version >= 14 ? (int64_t(1) << 36) : 77);
            ASSERT_EQ(file.GetExternalCount(), 1u);
            EXPECT_STREQ(file.GetExternal(0).filePath.c_str(), "sharedassets1.assets");
            EXPECT_EQ(file.GetExternal(0).type, 3);
            EXPECT_EQ(file.GetExternal(0).guid[3], 0xABCDEF01u);
            ClassID classID = 0;
            ScriptTypeReference script;
            MemoryLabel label = kMemDefault;
            ASSERT_TRUE(file.GetObjectInfo(4, classID, script, label));
            EXPECT_EQ(classID, StoredSample::kClassID);
            EXPECT_EQ(script.fileIndex, 1);
            EXPECT_EQ(label, kMemBaseObject);
            // An id the file does not hold gives false.
            EXPECT_FALSE(file.GetObjectInfo(5, classID, script, label));
        }
    }
}

TEST(SerializedFile, AnObjectTypeIndexOutsideTheTypeTableFailsTheOpen)
{
    const dynamic_array<uint8_t> good = WriteSamples(Settings(17, false, false), {1});
    // Engine version (8), platform (4), tree flag (1), type count (4), one entry (23), object
    // count (4), path id (8), start (4), size (4): the type index lies at metadata byte 60.
    const size_t typeIndex = kSerializedFileHeaderSize + 60;
    // Guards the sum above: if the layout moves, this stops the test before it changes some other
    // field.
    ASSERT_EQ(good[typeIndex], 0);
    for (uint8_t index : {uint8_t(0), uint8_t(1), uint8_t(0xFF)})
    {
        SCOPED_TRACE(int(index));
        dynamic_array<uint8_t> bytes;
        bytes.assign(good.begin(), good.end());
        // Sets the first and the last byte of the four-byte index. Value 1 gives 0x01000001, far
        // beyond the single type, and 0xFF gives 0xFF0000FF, which is negative as a signed number.
        // Value 0 leaves the file as it was and must still open.
        bytes[typeIndex] = index;
        bytes[typeIndex + 3] = index;
        EXPECT_EQ(OpenBytes(bytes)->result, index == 0 ? kSerializedFileOpened : kSerializedFileOpenFailed);
    }
}

// --- Old versions, from hand-made bytes ---

// Values in a file's byte order.
class Bytes
{
public:
    explicit Bytes(bool swapped) : m_Swapped(swapped) {}
    // The width stored is that of T, so callers cast each value to the exact type of its field; a
    // bare literal would take four bytes. Nothing is padded, so alignment bytes have to be put one
    // by one. Returning *this lets a record be written as one chain.
    template <class T>
    Bytes& Put(T value)
    {
        if (m_Swapped)
            value = serialize_detail::ByteSwapped(value);
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (uint8_t byte : raw)
            data.push_back(byte);
        return *this;
    }
    // Writes the characters and a closing zero, so an empty text still takes one byte. The byte
    // order plays no part.
    Bytes& Text(const char* text)
    {
        for (const char* c = text; *c != 0; ++c)
            data.push_back(uint8_t(*c));
        data.push_back(0);
        return *this;
    }
    dynamic_array<uint8_t> data;

private:
    bool m_Swapped;
};

// A file of format below 9: header, the object data at 20, the metadata block last.
dynamic_array<uint8_t> OldFile(uint32_t version, const dynamic_array<uint8_t>& objectData, const Bytes& metadata)
{
    // These formats give no offset for the metadata, so it has to be found from the two sizes.
    // Object data follows the 20 header bytes directly, which is why the fixtures give 20 as the
    // start of their object.
    dynamic_array<uint8_t> bytes;
    bytes.resize(20, 0);
    for (uint8_t byte : objectData)
        bytes.push_back(byte);
    for (uint8_t byte : metadata.data)
        bytes.push_back(byte);
    // Filled in last, when the total size is known. The words are big endian whatever order the
    // metadata uses.
    SetBigEndian32(bytes, 0, uint32_t(metadata.data.size()));
    SetBigEndian32(bytes, 4, uint32_t(bytes.size()));
    SetBigEndian32(bytes, 8, version);
    return bytes;
}

// Checks the layout field by field against bytes written out here and not by the writer, so writer
// and reader cannot agree on the same mistake.
TEST(SerializedFile, VersionEightFixtureReadsInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        Stored stored = StoreSample(3);
        if (bigEndian)
        {
            // The stored data is in host order. The tree tells where each value begins and how
            // wide it is, which is what the swap needs.
            ASSERT_TRUE(SwapStoredData(stored.tree, stored.data));
        }
        Bytes metadata(bigEndian);
        // In this format the byte-order flag opens the metadata block itself, followed by the
        // engine version and the platform.
        metadata.Put(uint8_t(bigEndian ? 1 : 0)).Text("5.3.7f1").Put(uint32_t(9));
        // The first zero is the type count, so no tree is stored and the object is read as today's
        // layout.
        metadata.Put(int32_t(0)).Put(int32_t(0));
        // One object: path id 12, its start right behind the header, and its size.
        metadata.Put(int32_t(1)).Put(int32_t(12)).Put(uint32_t(20)).Put(uint32_t(stored.data.size()));
        // Type id, class id and a script index of 5, which must not come out again.
        metadata.Put(int32_t(326)).Put(int16_t(326)).Put(int16_t(5));
        // One external: an empty text, the four words of the guid, then its type and path. The
        // user text closes the block.
        metadata.Put(int32_t(1)).Text("").Put(uint32_t(1)).Put(uint32_t(2)).Put(uint32_t(3)).Put(uint32_t(4));
        metadata.Put(int32_t(2)).Text("library/other.assets").Text("user text");
        auto opened = OpenBytes(OldFile(8, stored.data, metadata));
        ASSERT_EQ(opened->result, kSerializedFileOpened);
        const ObjectEntry* entry = opened->file.FindObject(12);
        ASSERT_NE(entry, nullptr);
        // Below format 11 the stored script index means nothing.
        EXPECT_EQ(entry->scriptTypeIndex, -1);
        EXPECT_EQ(opened->file.GetExternal(0).guid[2], 3u);
        auto sample = MakeObject<StoredSample>();
        ASSERT_EQ(Read(opened->file, 12, *sample), ReadObjectResult::kRead);
        ExpectFilled(*sample, 3);
    }
}

// Format 2 has neither engine version nor platform before the type count, and an external is a
// bare path. The tree is today's StoredSample, so even this old file is served by the plain binary
// read.
TEST(SerializedFile, VersionTwoFixtureWithANestedTypeTree)
{
    Stored stored = StoreSample(1);
    Bytes metadata(false);
    metadata.Put(uint8_t(0)).Put(int32_t(1)).Put(int32_t(326));
    // Appends straight to the metadata buffer, so the tree has to be written at exactly this
    // point, between the class id and the object count.
    WriteStoredTypeTree(stored.tree, 2, false, metadata.data);
    metadata.Put(int32_t(1)).Put(int32_t(-4)).Put(uint32_t(20)).Put(uint32_t(stored.data.size()));
    metadata.Put(int32_t(326)).Put(int16_t(326)).Put(int16_t(0));
    metadata.Put(int32_t(1)).Text("level1");
    auto opened = OpenBytes(OldFile(2, stored.data, metadata));
    ASSERT_EQ(opened->result, kSerializedFileOpened);
    EXPECT_TRUE(opened->file.HasTypeTrees());
    EXPECT_STREQ(opened->file.GetExternal(0).filePath.c_str(), "level1");
    auto sample = MakeObject<StoredSample>();
    bool throughTree = true;
    ASSERT_EQ(Read(opened->file, -4, *sample, &throughTree), ReadObjectResult::kRead);
    EXPECT_FALSE(throughTree);
    ExpectFilled(*sample, 1);
}

TEST(SerializedFile, OldLayoutChecksAndHugeCountsFail)
{
    const dynamic_array<uint8_t> none;
    struct Case
    {
        const char* what;
        int32_t typeCount;
        int32_t objectCount;
        int32_t externalCount;
    };
    // Each count promises far more entries than the few bytes behind it could hold. The open has
    // to fail cleanly with a result, without trusting the count as a size to allocate.
    const Case cases[] = {
        {"huge type count", 0x7FFFFFFF, 0, 0},
        {"negative type count", -1, 0, 0},
        {"huge object count", 0, 0x7FFFFFFF, 0},
        {"huge external count", 0, 0, 0x40000000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes metadata(false);
        metadata.Put(uint8_t(0)).Text("5.3.7f1").Put(uint32_t(9)).Put(c.typeCount).Put(int32_t(0));
        metadata.Put(c.objectCount).Put(c.externalCount).Text("");
        EXPECT_EQ(OpenBytes(OldFile(8, none, metadata))->result, kSerializedFileOpenFailed);
    }
    // Below 9 the metadata block may not be empty or larger than the file.
    dynamic_array<uint8_t> header;
    header.resize(24, 0);
    SetBigEndian32(header, 4, 24);
    SetBigEndian32(header, 8, 8);
    EXPECT_EQ(OpenBytes(header)->result, kSerializedFileOpenFailed);
    // One byte more than the 24 bytes of the whole file; the call before tried a block of size 0.
    SetBigEndian32(header, 0, 25);
    EXPECT_EQ(OpenBytes(header)->result, kSerializedFileOpenFailed);
}

// --- Script types of old files and class id patches ---

// A stored script component: two fields before the script reference, the second aligned.
Stored ScriptData(bool withScript, int32_t fileID, int32_t localID)
{
    // Built by hand as no class here has a script field. The data is 16 bytes: the count at 0, the
    // flag at 4, three padding bytes, the file id at 8 and the local id at 12.
    Stored stored;
    TypeTree& tree = stored.tree;
    tree.SetType(tree.Root(), "MonoBehaviour");
    tree.SetName(tree.Root(), "Base");
    // Returns the new node, so the script reference can serve as parent for its two fields.
    auto add = [&tree](const TypeTreeIterator& parent, const char* type, const char* name, int32_t size, uint32_t flags) {
        TypeTreeIterator it = tree.AddChild(parent);
        tree.SetType(it, type);
        tree.SetName(it, name);
        tree.EditNode(it).m_ByteSize = size;
        tree.EditNode(it).m_MetaFlag = flags;
        return it;
    };
    add(tree.Root(), "int", "m_Count", 4, 0);
    add(tree.Root(), "UInt8", "m_Enabled", 1, kAlignBytesFlag);
    // Without a script only the name changes; types, sizes and data stay the same, so the search
    // for "m_Script" is what fails.
    TypeTreeIterator script = add(tree.Root(), "PPtr<MonoScript>", withScript ? "m_Script" : "m_Other", 8, 0);
    add(script, "int", "m_FileID", 4, 0);
    add(script, "int", "m_PathID", 4, 0);
    // Four for the count, one for the flag, three of padding and eight for the reference.
    tree.EditNode(tree.Root()).m_ByteSize = 16;
    Bytes bytes(false);
    // The three zero bytes are the padding that kAlignBytesFlag calls for. Without them the
    // reference would start at 5 instead of 8 and the ids would be read from the wrong bytes.
    bytes.Put(int32_t(1)).Put(uint8_t(1)).Put(uint8_t(0)).Put(uint8_t(0)).Put(uint8_t(0));
    bytes.Put(fileID).Put(localID);
    stored.data.assign(bytes.data.begin(), bytes.data.end());
    return stored;
}

// In format 10 the script types are gathered from the objects' own data while opening. Three
// objects give two entries, because objects 2 and 3 name the same script and share index 1. Object
// 1 points at 12000 in the default resources: it becomes class 218 and loses its script index, yet
// its entry stays at 0, so the others do not move up.
TEST(SerializedFile, OldScriptComponentsFindTheirScriptAndDefaultTerrainsBecomeTerrains)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        ExternalReference defaults;
        defaults.filePath.assign("library/mirel default resources");
        SerializedFileWriter writer(Settings(10, bigEndian));
        // File index 1 in a script reference means the first external, and 0 means the file
        // itself, so this one is what terrain refers to.
        writer.AddExternal(defaults);
        const Stored terrain = ScriptData(true, 1, 12000);
        const Stored behaviour = ScriptData(true, 0, 55);
        ASSERT_TRUE(writer.AddObjectData(1, 114, terrain.tree, terrain.data));
        ASSERT_TRUE(writer.AddObjectData(2, 114, behaviour.tree, behaviour.data));
        ASSERT_TRUE(writer.AddObjectData(3, 114, behaviour.tree, behaviour.data));
        auto opened = OpenBytes(Finish(writer));
        ASSERT_EQ(opened->result, kSerializedFileOpened);
        const AssetDataFile& file = opened->file;
        ASSERT_EQ(file.GetScriptTypes().size(), 2u);
        EXPECT_EQ(file.GetScriptTypes()[0], (ScriptTypeReference{1, 12000}));
        EXPECT_EQ(file.GetScriptTypes()[1], (ScriptTypeReference{0, 55}));
        EXPECT_EQ(file.GetClassID(1), 218);
        EXPECT_EQ(file.FindObject(1)->scriptTypeIndex, -1);
        EXPECT_EQ(file.GetClassID(2), 114);
        EXPECT_EQ(file.FindObject(2)->scriptTypeIndex, 1);
        EXPECT_EQ(file.FindObject(3)->scriptTypeIndex, 1);
    }

    // A component whose tree has no script field makes the whole open fail, not just that object.
    const Stored noScript = ScriptData(false, 1, 2);
    SerializedFileWriter writer(Settings(10));
    ASSERT_TRUE(writer.AddObjectData(1, 114, noScript.tree, noScript.data));
    LogCapture log;
    EXPECT_EQ(OpenBytes(Finish(writer))->result, kSerializedFileOpenFailed);
    EXPECT_NE(log.Text().find("Script extraction failure"), std::string::npos);
}

TEST(SerializedFile, RetiredClassIdsArePatched)
{
    const Stored stored = StoreSample(0);
    SerializedFileWriter writer(Settings(16));
    // The last id, 326, is a control: it is not retired and must stay as it is. All five carry the
    // same sample data, which is fine since no object is read here.
    const ClassID from[] = {241, 243, 245, 1012, 326};
    const ClassID to[] = {240, 273, 272, 1011, 326};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(writer.AddObjectData(i + 1, from[i], stored.tree, stored.data));
    auto opened = OpenBytes(Finish(writer));
    ASSERT_EQ(opened->result, kSerializedFileOpened);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(opened->file.GetClassID(i + 1), to[i]);
}

// --- Object reads ---

TEST(SerializedFile, LookupsBetweenStoredIdsFindNothing)
{
    auto opened = OpenBytes(WriteSamples(Settings(17), {2, 4, 6}));
    ASSERT_EQ(opened->result, kSerializedFileOpened);
    // Covers an id below the lowest, two in gaps and one above the highest, the places where a
    // search over sorted ids could be off by one.
    for (int64_t id : {1, 3, 5, 7})
    {
        EXPECT_FALSE(opened->file.HasObject(id));
        auto sample = MakeObject<StoredSample>();
        bool throughTree = true;
        EXPECT_EQ(Read(opened->file, id, *sample, &throughTree), ReadObjectResult::kNotFound);
        EXPECT_FALSE(throughTree);
        // 7 is the class's initial value, so a lookup that finds nothing leaves the object alone.
        EXPECT_EQ(sample->m_Count, 7);
    }
    dynamic_array<int64_t> producible;
    opened->file.CollectProducibleIDs(producible);
    ASSERT_EQ(producible.size(), 3u);
    EXPECT_EQ(producible[2], 6);
}

TEST(SerializedFile, ACorruptedObjectIsReportedAndTheOthersStillRead)
{
    for (bool typeTrees : {false, true})
    {
        SCOPED_TRACE(typeTrees);
        Stored bad = StoreSample(0);
        // The name's stored length, far beyond the object.
        const int32_t hugeLength = 100000;
        // The count fills the first four bytes, so the length of the name lies at 4. Host order
        // fits here because the file is written little endian.
        std::memcpy(bad.data.data() + 4, &hugeLength, 4);
        const Stored good = StoreSample(1);
        SerializedFileWriter writer(Settings(17, false, typeTrees));
        ASSERT_TRUE(writer.AddObjectData(1, StoredSample::kClassID, bad.tree, bad.data));
        ASSERT_TRUE(writer.AddObjectData(2, StoredSample::kClassID, good.tree, good.data));
        auto opened = OpenBytes(Finish(writer));
        // The damage lies inside one object's data and does not keep the file from opening; it
        // shows only when that object is read.
        ASSERT_EQ(opened->result, kSerializedFileOpened);
        {
            auto sample = MakeObject<StoredSample>();
            LogCapture log;
            EXPECT_EQ(Read(opened->file, 1, *sample), ReadObjectResult::kCorrupted);
            EXPECT_NE(log.Text().find("is corrupted!"), std::string::npos);
            EXPECT_NE(log.Text().find("The object with path id 1 of 'test.assets' could not be read"), std::string::npos);
            // The bad length must not leave a string of that size behind.
            EXPECT_EQ(sample->m_Name.size(), 0u);
        }
        auto sample = MakeObject<StoredSample>();
        ASSERT_EQ(Read(opened->file, 2, *sample), ReadObjectResult::kRead);
        ExpectFilled(*sample, 1);
    }
}

// Four spare bytes behind today's layout mean that reader and data disagree, so the read succeeds
// with a message. Behind an older layout the sizes differ anyway and the builtin-class message
// would say nothing. An old layout without trees is not tried, because nothing in such a file
// tells it from today's.
TEST(SerializedFile, SizeMismatchesAreReportedOnlyWhereTheyMeanSomething)
{
    Stored padded = StoreSample(2);
    // Taken before the padding is added, so the message must name this size as read and four more
    // as expected.
    const uint32_t consumed = uint32_t(padded.data.size());
    for (int i = 0; i < 4; ++i)
        padded.data.push_back(0);
    StoredSampleOld old(kMemBaseObject);
    Stored oldPadded = Store(old);
    for (int i = 0; i < 4; ++i)
        oldPadded.data.push_back(0);

    struct Case
    {
        bool typeTrees;
        bool oldLayout;
        bool reported;
    };
    const Case cases[] = {{false, false, true}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "trees " << c.typeTrees << " old " << c.oldLayout);
        const Stored& stored = c.oldLayout ? oldPadded : padded;
        SerializedFileWriter writer(Settings(17, false, c.typeTrees));
        ASSERT_TRUE(writer.AddObjectData(1, StoredSample::kClassID, stored.tree, stored.data));
        auto opened = OpenBytes(Finish(writer));
        ASSERT_EQ(opened->result, kSerializedFileOpened);
        auto sample = MakeObject<StoredSample>();
        LogCapture log;
        EXPECT_EQ(Read(opened->file, 1, *sample), ReadObjectResult::kRead);
        char message[200];
        std::snprintf(message, sizeof(message),
                      "Mismatched serialization in the builtin class 'StoredSample'. (Read %u bytes but expected %u "
                      "bytes)",
                      consumed, consumed + 4);
        EXPECT_EQ(log.Text().find(message) != std::string::npos, c.reported) << log.Text();
        if (!c.oldLayout)
            ExpectFilled(*sample, 2);
    }
}

TEST(SerializedFile, BuiltinResourceFilesHideTheirObjects)
{
    for (uint32_t options : {0u, uint32_t(kBuiltinResourceFile)})
    {
        auto opened = OpenBytes(WriteSamples(Settings(17), {1}), options);
        ASSERT_EQ(opened->result, kSerializedFileOpened);
        auto sample = MakeObject<StoredSample>();
        bool through = false;
        // Calls ReadObject directly, because Read passes true for the argument that makes the
        // object persistent. The tree output may be null.
        ASSERT_EQ(opened->file.ReadObject(1, 1, false, nullptr, &through, *sample), ReadObjectResult::kRead);
        EXPECT_FALSE(sample->IsPersistent());
        // The hide flags come from the option given at the open; the stored bytes are the same in
        // both rounds.
        EXPECT_EQ(sample->GetHideFlags(), options != 0 ? 0x3Fu : 0u);
    }
}

// A new file starts with one reference. Retain makes two, the first Release leaves one and the
// file must still answer, and the second one frees it, so nothing is deleted here. The bytes are
// declared first and outlive the reader.
TEST(SerializedFile, TheLastReleaseFreesTheFile)
{
    dynamic_array<uint8_t> bytes = WriteSamples(Settings(17), {1});
    AssetDataFile* file = MIREL_NEW(AssetDataFile, kMemSerialization);
    ASSERT_EQ(file->Open(std::make_unique<MemoryCacheReader>(bytes), "test.assets", 0), kSerializedFileOpened);
    file->Retain();
    file->Release();
    EXPECT_TRUE(file->HasObject(1));
    file->Release();
}

TEST(SerializedFile, ABigEndianWriteRefusesDataItsTreeDoesNotDescribe)
{
    Stored stored = StoreSample(0);
    // Six bytes hold the count and half of the name's length. Writing big endian means walking the
    // tree to swap each value, which is where the missing bytes are noticed.
    stored.data.resize(6);
    SerializedFileWriter writer(Settings(17, true));
    EXPECT_FALSE(writer.AddObjectData(1, StoredSample::kClassID, stored.tree, stored.data));
    dynamic_array<uint8_t> bytes;
    // The writer refuses format 8 and leaves the output empty, so the fixtures of old formats
    // cannot come from it.
    EXPECT_FALSE(SerializedFileWriter(Settings(8)).Write(bytes));
    EXPECT_TRUE(bytes.empty());
}
// --- Fuzz seeds ---

// The seeds of the serialized-file fuzz corpus, made by the writer; with
// MIREL_WRITE_SERIALIZED_FILE_SEEDS naming a folder they are written there. The valid ones must
// open and read; the damaged ones must be refused or read with a per-object result.
TEST(SerializedFileSeeds, WriterSeedsOpenAndDamagedOnesAreHandled)
{
    struct Seed
    {
        // The name is also the file name when the seeds are written out. A seed that is not valid
        // may still open; it only has to end in a defined result.
        std::string name;
        dynamic_array<uint8_t> bytes;
        bool valid;
    };
    std::vector<Seed> seeds;
    auto add = [&seeds](const char* name, const dynamic_array<uint8_t>& bytes, bool valid) {
        Seed seed{name, dynamic_array<uint8_t>(), valid};
        seed.bytes.assign(bytes.begin(), bytes.end());
        seeds.push_back(std::move(seed));
    };
    add("v17-trees", WriteSamples(Settings(17, false, true), {1, 2}), true);
    add("v17-big-notrees", WriteSamples(Settings(17, true, false), {1, 9}), true);
    add("v15-big-trees", WriteSamples(Settings(15, true, true), {-1, 3}), true);
    add("v12-trees", WriteSamples(Settings(12, false, true), {4}), true);
    add("v9-big-notrees", WriteSamples(Settings(9, true, false), {2}), true);
    {
        SerializedFileWriter writer(Settings(10));
        const Stored script = ScriptData(true, 1, 12000);
        ExternalReference defaults;
        defaults.filePath.assign("library/mirel default resources");
        writer.AddExternal(defaults);
        EXPECT_TRUE(writer.AddObjectData(1, 114, script.tree, script.data));
        add("v10-script", Finish(writer), true);
    }
    {
        StoredSampleOld old(kMemBaseObject);
        old.m_Name.assign("old");
        const Stored stored = Store(old);
        SerializedFileWriter writer(Settings(16, true));
        EXPECT_TRUE(writer.AddObjectData(1, StoredSample::kClassID, stored.tree, stored.data));
        add("v16-big-old-layout", Finish(writer), true);
    }
    const dynamic_array<uint8_t> full = WriteSamples(Settings(17, false, true), {1, 2});
    dynamic_array<uint8_t> damaged;
    // The header still gives the full size, so the stream is shorter than the file claims.
    damaged.assign(full.begin(), full.begin() + full.size() / 2);
    add("v17-truncated", damaged, false);
    damaged.assign(full.begin(), full.end());
    // Lets the metadata block reach 64 bytes past its real end.
    SetBigEndian32(damaged, 0, GetBigEndian32(damaged, 0) + 64);
    add("v17-metadata-overrun", damaged, false);
    {
        Stored bad = StoreSample(0);
        // Close to the largest int32_t but still positive, so a test for negative lengths alone
        // would let it through.
        const int32_t hugeLength = 0x7FFFFFF0;
        std::memcpy(bad.data.data() + 4, &hugeLength, 4);
        SerializedFileWriter writer(Settings(14, false, true));
        EXPECT_TRUE(writer.AddObjectData(1, StoredSample::kClassID, bad.tree, bad.data));
        add("v14-huge-string", Finish(writer), false);
    }

    // Null when the variable is not set; the seeds are then checked but not written.
    const char* folder = std::getenv("MIREL_WRITE_SERIALIZED_FILE_SEEDS");
    for (const Seed& seed : seeds)
    {
        SCOPED_TRACE(seed.name);
        // Keeps each seed below 2 KiB.
        EXPECT_LT(seed.bytes.size(), 2048u);
        LogCapture log;
        auto opened = OpenBytes(seed.bytes);
        if (seed.valid)
        {
            ASSERT_EQ(opened->result, kSerializedFileOpened);
            for (const ObjectEntry& entry : opened->file.GetObjects())
            {
                // The script component in "v10-script" has no class here that could take its data,
                // so for that seed the open is the whole check.
                if (entry.classID != StoredSample::kClassID)
                    continue;
                auto sample = MakeObject<StoredSample>();
                EXPECT_EQ(Read(opened->file, entry.pathID, *sample), ReadObjectResult::kRead);
            }
        }
        else if (opened->result == kSerializedFileOpened)
        {
            // A block that runs on into the object data still parses; a broken object does not.
            auto sample = MakeObject<StoredSample>();
            const ReadObjectResult result = Read(opened->file, 1, *sample);
            EXPECT_EQ(result, seed.name == "v14-huge-string" ? ReadObjectResult::kCorrupted : ReadObjectResult::kRead);
        }
        if (folder != nullptr)
        {
            // The folder must exist already, as ofstream does not create it. A seed of the same
            // name is replaced.
            std::ofstream out(std::string(folder) + "/" + seed.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
        }
    }
}
} // namespace
