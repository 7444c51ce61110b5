/*
 * Starts the class system once for the whole test program and supplies the device, capability and
 * storage helpers used by the texture tests. The recording device passes each call on to its base
 * class and then keeps the arguments with a copy of the bytes. TextureDeviceScope makes that
 * device the current one and undoes changes to the capabilities when it ends. The storage helpers
 * run an object through the real transfer classes in memory, so bytes from WriteStored can be
 * edited and handed to ReadStored.
 */
#include "Tests/Runtime/Textures/TextureKindsSupport.h"

#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class TextureKindsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Classes are registered before the registry is initialized, and the message tables are
        // built last, when the classes are known and their callbacks have run.
        RegisterAllClasses();
        InitializeClassRegistry();
        // Another environment in the same program may have created the handler already, so it is
        // made only when there is none.
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: class callbacks first, then the message handler if it still
        // exists.
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// environment and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new TextureKindsEnvironment);

// The device is only lent the pointer for the call, so the bytes are copied. Null gives an empty
// vector whatever size says.
std::vector<uint8_t> Copy(const uint8_t* data, size_t size)
{
    return data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}
} // namespace

void UploadRecordingDevice::UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                            int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                            uint32_t uploadFlags, int32_t colorSpace)
{
    RecordingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                        uploadFlags, colorSpace);
    // The values follow the field order of RecordedUpload. A 2D upload has depth 1 and face size
    // 0; dimension and colorSpace are not recorded.
    uploads.push_back({kTexDim2D, texture, width, height, 1, format, mipCount, uploadFlags, dataSize, 0,
                       Copy(data, dataSize)});
}

void UploadRecordingDevice::UploadTextureCube(TextureId texture, const uint8_t* data, size_t dataSize,
                                              size_t faceDataSize, int32_t size, int32_t format, int32_t mipCount,
                                              uint32_t uploadFlags, int32_t colorSpace)
{
    RecordingGfxDevice::UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags,
                                          colorSpace);
    // A cube has one edge length, recorded as both width and height, and is the only kind with a
    // face size.
    uploads.push_back({kTexDimCube, texture, size, size, 1, format, mipCount, uploadFlags, dataSize, faceDataSize,
                       Copy(data, dataSize)});
}

void UploadRecordingDevice::UploadTexture3D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t width,
                                            int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                            uint32_t uploadFlags)
{
    RecordingGfxDevice::UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
    uploads.push_back(
        {kTexDim3D, texture, width, height, depth, format, mipCount, uploadFlags, dataSize, 0, Copy(data, dataSize)});
}

void UploadRecordingDevice::SetTextureParams(TextureId texture, const GfxTextureParams& textureParams)
{
    RecordingGfxDevice::SetTextureParams(texture, textureParams);
    // Appended for every call, so repeated settings for one texture stay visible in order.
    params.emplace_back(texture, textureParams);
}

// The capabilities are copied before the device is installed. Caps() then changes the global ones
// directly.
TextureDeviceScope::TextureDeviceScope(UploadRecordingDevice& device) : m_Saved(GetGraphicsCaps())
{
    SetGfxDevice(&device);
}

// The device goes back to null rather than to an earlier one, so scopes cannot be nested.
TextureDeviceScope::~TextureDeviceScope()
{
    SetGfxDevice(nullptr);
    GetGraphicsCaps() = m_Saved;
}

dynamic_array<uint8_t> WriteStored(Object& object)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(kNoTransferOptions);
    transfer.Begin(sink);
    object.TransferWrite(transfer);
    // A failed write is reported as a test failure, but the bytes are still returned.
    EXPECT_TRUE(transfer.Finish());
    return data;
}

// The object must exist already and is overwritten in place. Any kind other than 0 or 1 takes the
// converting path, which dereferences tree, so it must not be null there.
bool ReadStored(Object& object, const dynamic_array<uint8_t>& bytes, int kind, const TypeTree* tree, uint32_t options)
{
    MemoryCacheReader source(bytes);
    if (kind == 0)
    {
        BinaryReadTransfer transfer(options, kMemDefault);
        transfer.Init(source, 0, bytes.size());
        object.TransferRead(transfer);
        return !transfer.IsCorrupted();
    }
    if (kind == 1)
    {
        // The swap option is added here, so callers pass only their other options. The bytes must
        // already be reversed, as SwapWords does.
        SwappedBinaryReadTransfer transfer(options | kSwapEndianess, kMemDefault);
        transfer.Init(source, 0, bytes.size());
        object.TransferReadSwapped(transfer);
        return !transfer.IsCorrupted();
    }
    // Only the converting read starts from defaults, so that nothing the object held before can
    // pass for data it read.
    object.ResetToDefaults();
    TypeTreeConvertingRead transfer(options, kMemDefault);
    transfer.Init(source, 0, bytes.size(), tree->Root());
    object.TransferSafeRead(transfer);
    return !transfer.IsCorrupted();
}

// Describes the object's own layout, which makes the tree fit bytes that WriteStored produced from
// the same class.
void BuildTree(Object& object, TypeTree& tree)
{
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &object, 0);
    object.TransferGenerateTypeTree(build);
}

dynamic_array<uint8_t> SwapWords(const dynamic_array<uint8_t>& bytes, const std::vector<size_t>& offsets)
{
    dynamic_array<uint8_t> swapped;
    swapped.assign(bytes.data(), bytes.data() + bytes.size());
    // 01 02 03 04 becomes 04 03 02 01. Each offset needs 4 bytes behind it, and one listed twice
    // would be turned back.
    for (size_t offset : offsets)
        std::reverse(swapped.data() + offset, swapped.data() + offset + 4);
    return swapped;
}
