#pragma once

// What the 2D, cube and volume texture suites share: the classes started as the player starts them,
// a device that keeps every upload with its bytes, the capabilities put back after each test, and
// the stored form written and read back in each read kind.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <cstdint>
#include <cstring>
#include <vector>

// One upload as the device received it.
struct RecordedUpload
{
    int32_t kind; // 2, 3 or 4 (kTexDim...)
    TextureId texture;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    size_t dataSize;
    size_t faceSize;
    std::vector<uint8_t> bytes;
};

class UploadRecordingDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    void UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t colorSpace) override;
    void UploadTextureCube(TextureId texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int32_t size,
                           int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t colorSpace) override;
    void UploadTexture3D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags) override;
    void SetTextureParams(TextureId texture, const GfxTextureParams& params) override;

    std::vector<RecordedUpload> uploads;
    std::vector<std::pair<TextureId, GfxTextureParams>> params;
};

// Installs the device (and a fresh copy of the capabilities) for one test; both go back after it.
class TextureDeviceScope
{
public:
    explicit TextureDeviceScope(UploadRecordingDevice& device);
    ~TextureDeviceScope();
    GraphicsCapabilities& Caps() { return GetGraphicsCaps(); }

private:
    GraphicsCapabilities m_Saved;
};

template <class T>
T* MakeTextureObject()
{
    Object* object = ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    return static_cast<T*>(object);
}

dynamic_array<uint8_t> WriteStored(Object& object);
// 0 native, 1 byte-swapped, 2 converting through tree; true when the reader was not flagged.
bool ReadStored(Object& object, const dynamic_array<uint8_t>& bytes, int kind, const TypeTree* tree = nullptr,
                uint32_t options = 0);
void BuildTree(Object& object, TypeTree& tree);
// The stored bytes with every 32-bit value byte-reversed where the layout holds one; the rest
// (strings, bools, pixel bytes) as they are. offsets are the positions of the 32-bit values.
dynamic_array<uint8_t> SwapWords(const dynamic_array<uint8_t>& bytes, const std::vector<size_t>& offsets);

inline int32_t ReadInt(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}
inline void WriteInt(dynamic_array<uint8_t>& bytes, size_t offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}
