// The GI kit's stream over engine files: the page buffer and the reads that pass it by, reads past
// the end, writes gathered in the page and written out (also on destruction), and the output
// texture handles.
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/MirelGPUTexture.h"
#include "Runtime/GI/Enlighten/MirelGeoStream.h"
#include "Tests/Runtime/GI/GIDataFileWriters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

[[maybe_unused]] testing::Environment* const s_FileSystem =
    testing::AddGlobalTestEnvironment(new gi_test::MemoryFileSystemEnvironment);

// A memory file of size bytes, byte i holding i & 0xFF.
void MakeFile(const char* path, size_t size)
{
    GetFileSystem().AcquireMemoryFileSystem();
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i);
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path, kFileModeWrite));
    uint64_t written = 0;
    ASSERT_TRUE(file.Write(size, bytes.data(), &written));
    ASSERT_EQ(written, size);
    file.Close();
}

std::vector<uint8_t> ReadWhole(const char* path)
{
    FileAccessor file;
    if (!file.OpenPath(path, kFileModeRead))
        return {};
    std::vector<uint8_t> bytes(size_t(file.Size()));
    uint64_t read = 0;
    file.Read(bytes.size(), bytes.data(), &read);
    file.Close();
    bytes.resize(size_t(read));
    return bytes;
}

TEST(MirelGeoStream, SmallReadsComeFromThePageAndAReadAcrossItsEndGoesToTheFile)
{
    MakeFile("mem:/gi-stream/a", 5000);
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath("mem:/gi-stream/a", kFileModeRead));
    MirelGeoStream stream(file);

    uint32_t value = 0;
    ASSERT_EQ(stream.Read(&value, 4, 1), 1u);
    EXPECT_EQ(value, 0x03020100u);
    EXPECT_EQ(stream.GetBufferStart(), 0u);
    EXPECT_EQ(stream.GetBufferLength(), 4096u);

    // 4094 + 4 passes the page at 0: straight from the file, the window stays.
    ASSERT_TRUE(stream.SetPosition(4094));
    ASSERT_EQ(stream.Read(&value, 4, 1), 1u);
    EXPECT_EQ(value, 0x0100FFFEu);
    EXPECT_EQ(stream.GetBufferStart(), 0u);
    EXPECT_EQ(stream.GetBufferLength(), 4096u);
    EXPECT_EQ(stream.GetPosition(), 4098u);

    // The page at 4096 holds 904 bytes; 16 from 4990 find 10, whole elements of 1 byte.
    uint8_t bytes[16] = {};
    ASSERT_TRUE(stream.SetPosition(4990));
    EXPECT_EQ(stream.Read(bytes, 1, 16), 10u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.GetBufferStart(), 4096u);
    EXPECT_EQ(stream.GetBufferLength(), 904u);
    EXPECT_EQ(stream.GetPosition(), 4990u) << "a short read does not move";
    EXPECT_EQ(bytes[9], uint8_t(4999));
    file.Close();
}

TEST(MirelGeoStream, ShortReadsCountWholeElementsAndAnEmptyReadChangesNothing)
{
    MakeFile("mem:/gi-stream/b", 5000);
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath("mem:/gi-stream/b", kFileModeRead));
    {
        MirelGeoStream stream(file);
        uint8_t bytes[16] = {};
        ASSERT_TRUE(stream.SetPosition(4990));
        EXPECT_EQ(stream.Read(bytes, 16, 1), 0u);
        EXPECT_EQ(stream.Read(bytes, 4, 4), 2u) << "10 bytes: two whole 4-byte elements";
    }
    {
        MirelGeoStream stream(file);
        uint8_t byte = 0;
        EXPECT_EQ(stream.Read(&byte, 0, 5), 0u);
        EXPECT_TRUE(stream.IsOk());
        EXPECT_EQ(stream.GetPosition(), 0u);
        EXPECT_EQ(stream.GetBufferLength(), 0u);
        // Past the end: the position is taken, the read there fails.
        EXPECT_TRUE(stream.SetPosition(1u << 20));
        EXPECT_EQ(stream.Read(&byte, 1, 1), 0u);
        EXPECT_FALSE(stream.IsOk());
        EXPECT_FALSE(stream.IsEof());
    }
    file.Close();
}

TEST(MirelGeoStream, WritesReachTheFileOnDestructionAndBeforeThePageIsReadOver)
{
    GetFileSystem().AcquireMemoryFileSystem();
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath("mem:/gi-stream/w", kFileModeReadWrite));
    {
        MirelGeoStream stream(file);
        const uint32_t values[3] = {1, 2, 3};
        EXPECT_EQ(stream.Write(values, 4, 3), 3u);
        // A write larger than a page goes straight to the file, after the gathered bytes.
        std::vector<uint8_t> large(5000, 7);
        EXPECT_EQ(stream.Write(large.data(), 1, large.size()), large.size());
        EXPECT_TRUE(stream.IsOk());
        // Reading back what was just written, across both writes.
        ASSERT_TRUE(stream.SetPosition(8));
        uint32_t back[2] = {};
        ASSERT_EQ(stream.Read(back, 4, 2), 2u);
        EXPECT_EQ(back[0], 3u);
        EXPECT_EQ(back[1], 0x07070707u);
        // A last small write is left in the page for the destructor.
        ASSERT_TRUE(stream.SetPosition(5012));
        const uint8_t tail[2] = {9, 9};
        EXPECT_EQ(stream.Write(tail, 1, 2), 2u);
    }
    file.Close();
    const std::vector<uint8_t> bytes = ReadWhole("mem:/gi-stream/w");
    ASSERT_EQ(bytes.size(), 5014u);
    EXPECT_EQ(bytes[4], 2u);
    EXPECT_EQ(bytes[12], 7u);
    EXPECT_EQ(bytes[5013], 9u);
}

TEST(MirelGeoStream, AFailedWriteClearsIsOk)
{
    MakeFile("mem:/gi-stream/r", 16);
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath("mem:/gi-stream/r", kFileModeRead));
    {
        MirelGeoStream stream(file);
        const uint8_t byte = 1;
        EXPECT_EQ(stream.Write(&byte, 1, 1), 1u) << "gathered";
        EXPECT_FALSE(stream.Flush());
        EXPECT_FALSE(stream.IsOk());
        std::vector<uint8_t> large(5000, 1);
        MirelGeoStream direct(file);
        EXPECT_EQ(direct.Write(large.data(), 1, large.size()), 0u);
        EXPECT_FALSE(direct.IsOk());
    }
    file.Close();
    EXPECT_EQ(ReadWhole("mem:/gi-stream/r")[0], 0u) << "a file opened for reading stays as it was";
}

TEST(MirelGPUTexture, TheUpdaterKeepsItsArgumentsAndTheTextureOwnsIt)
{
    EXPECT_EQ(CreateMirelGPUTexture(nullptr), nullptr);
    uint8_t pixels[64] = {};
    MirelGPUTextureUpdater* updater = CreateMirelGPUTextureUpdater(3, 32, pixels + 8, 8, 2, 1, 5, 1);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->GetTextureData(), pixels + 8);
    EXPECT_EQ(updater->GetRowPitch(), 32);
    EXPECT_EQ(updater->GetNativeTexture(), nullptr);
    EXPECT_TRUE(updater->IsCpuTexture());
    EXPECT_TRUE(updater->HasTextureType(3));
    EXPECT_FALSE(updater->HasTextureType(4));
    EXPECT_EQ(updater->GetWidth(), 8);
    EXPECT_EQ(updater->GetHeight(), 2);
    EXPECT_EQ(updater->GetColorSpace(), 1);
    EXPECT_EQ(updater->GetFormat(), 5);
    EXPECT_EQ(updater->GetOutputIndex(), 1);
    MirelGPUTexture* texture = CreateMirelGPUTexture(updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureUpdater(), updater);
    // Releases the updater too (the leak check of the sanitizer build holds it to that).
    texture->Release();

    MirelGPUTextureAllocator allocator;
    EXPECT_EQ(allocator.CreateTexture(4, 4, 0), nullptr);
    EXPECT_EQ(allocator.CreateVolumeTexture(4, 4, 4, 0), nullptr);
    EXPECT_EQ(allocator.CreateTextureArray(4, 4, 2, 0), nullptr);
}

} // namespace
