#pragma once

// The payload records of the resource and program commands, shared by the device client that
// writes them and the render worker that reads them (the block rules are GfxDeviceCommandStream.h's).
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"

#include <cstdint>
#include <cstring>

namespace GfxResourceRecords
{
// UpdateBuffer flags: the bytes stay valid until the command has run and travel as an address.
inline constexpr uint32_t kBufferDataByAddress = 1;
// The most entries of each list of UpdateComputeResources.
inline constexpr int32_t kMaxComputeBindings = 16;
// The most vertex streams a DrawBuffers command may carry.
inline constexpr int32_t kMaxStreamsInCommand = 8;

inline uint64_t Address(const void* pointer)
{
    return uint64_t(reinterpret_cast<uintptr_t>(pointer));
}

template <class T>
T* FromAddress(uint64_t address)
{
    return reinterpret_cast<T*>(uintptr_t(address));
}

// An address as an [8] block.
inline void WriteAddress(InterThreadStream& stream, const void* pointer)
{
    GfxCommandStream::Write8<uint64_t>(stream, Address(pointer));
}

template <class T>
T* ReadAddress(InterThreadStream& stream)
{
    return FromAddress<T>(GfxCommandStream::Read8<uint64_t>(stream));
}

// size bytes as one [8] block.
inline void WriteBlock8(InterThreadStream& stream, const void* data, uint32_t size)
{
    void* p = stream.GetWriteDataPointer(GfxCommandStream::PaddedSize(size), 8);
    if (p != nullptr && size != 0)
        std::memcpy(p, data, size);
}

inline const void* ReadBlock8(InterThreadStream& stream, uint32_t size)
{
    return stream.GetReadDataPointer(GfxCommandStream::PaddedSize(size), 8);
}

// CreateGpuProgram: the source text and its length, where the output and the made program go.
struct CreateGpuProgramRecord
{
    uint64_t source;
    uint64_t length;
    uint64_t output;
    uint64_t result;
    int32_t programType;
    int32_t reserved;
};

// The program and parameter pointers of SetShadersThreadable.
struct ShaderTable
{
    uint64_t programs[kShaderTypeCount];
    uint64_t parameters[kShaderTypeCount];
};

struct UpdateBufferRecord
{
    uint64_t buffer;
    int32_t usage;
    int32_t mode;
    uint64_t size;
    uint32_t flags;
    uint32_t hasData;
};
static_assert(sizeof(UpdateBufferRecord) == 32);

struct EndBufferWriteRecord
{
    uint64_t buffer;
    uint64_t offset;
    uint64_t size;
};
static_assert(sizeof(EndBufferWriteRecord) == 24);

// A proxy or id with a name that follows as nameSize bytes (its terminating zero included).
struct NamedObjectRecord
{
    uint64_t object;
    uint32_t nameSize;
    uint32_t padding;
};
static_assert(sizeof(NamedObjectRecord) == 16);

struct DrawBuffersRecord
{
    uint64_t indexBuffer;
    int32_t streamCount;
    int32_t rangeCount;
    uint64_t declaration;
    uint32_t channels;
    uint32_t padding;
};
static_assert(sizeof(DrawBuffersRecord) == 32);

struct DrawStreamRecord
{
    uint64_t buffer;
    int32_t stride;
    uint32_t padding;
};
static_assert(sizeof(DrawStreamRecord) == 16);
static_assert(sizeof(DrawBuffersRange) == 28);

struct SkinOnGPURecord
{
    uint64_t source;
    // The source stream's stride.
    uint64_t sourceSecond;
    uint64_t destination;
    uint64_t poseBuffer;
    uint64_t boneBuffer;
    int32_t vertexCount;
    int32_t bonesPerVertex;
    uint32_t channelMask;
    uint32_t lastThisFrame;
};
static_assert(sizeof(SkinOnGPURecord) == 56);

struct NativeTextureRecord
{
    uint32_t texture;
    uint32_t padding;
    uint64_t nativeTexture;
    int32_t dimension;
    uint32_t padding2;
};
static_assert(sizeof(NativeTextureRecord) == 24);

struct ResolveComputeRecord
{
    uint64_t program;
    uint64_t kernel;
    uint64_t constantBuffers;
    uint64_t uniforms;
    uint32_t updateOnly;
    uint32_t padding;
};
static_assert(sizeof(ResolveComputeRecord) == 40);

// A chunk of the dynamic buffer on its way to the worker; its vertices (vertexCount x stride)
// and indices (indexCount x 2) follow streamed.
struct CommitChunkRecord
{
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t renderMode;
    DynamicVBOChunkHandle handle;
};
static_assert(sizeof(CommitChunkRecord) == 40);

// A draw of a committed chunk; rangeCount ranges of 20 bytes follow as one block.
struct DrawChunkRecord
{
    ShaderChannelBindings channels;
    uint32_t availableChannels;
    uint64_t declaration;
    DynamicVBOChunkHandle handle;
    int32_t rangeCount;
    uint32_t padding;
};
static_assert(sizeof(DrawChunkRecord) == 80);
static_assert(sizeof(DynamicVBOChunkRange) == 20);
} // namespace GfxResourceRecords
