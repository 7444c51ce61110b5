#pragma once

// Relocatable images of runtime records: the record and every block it reaches written into one
// byte buffer with self-relative offsets, so that a byte copy to any 16-aligned address is used in
// place (for the running platform). Images for 32-bit targets hold 4-byte offset pointers; images
// for the other byte order have every 4-byte value swapped. The writer can fold an array block
// onto an identical earlier run of the image.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/BlobBuilder.h"
#include "Runtime/Veltrin/Avatar/AvatarRecords.h"
#include "Runtime/Veltrin/ControllerMemory.h"
#include "Runtime/Veltrin/Skeleton.h"
#include "Runtime/Veltrin/ValueArray.h"

#include <cstddef>
#include <cstdint>

namespace veltrin
{
// The size pass: a record's own fields with their alignment (float4 on 16, 4-byte scalars on 4,
// bools on 1, each array's count then its offset pointer on 8); the record starts and ends on a
// multiple of 16. Targets of offset pointers are not counted.
class BlobImageSizer
{
public:
    explicit BlobImageSizer(size_t pointerSize) : m_PointerSize(pointerSize) {}
    void Scalar();
    void Byte();
    void Float4();
    void Xform();
    void Pointer();
    void Array();
    size_t GetSize() const;

private:
    size_t m_PointerSize;
    size_t m_Size = 0;
};

struct BlobImageOptions
{
    // kSwapEndianess writes the image for the other byte order.
    TransferOptions options = kNoTransferOptions;
    // BinaryWriteTransfer::kCurrentTargetPlatform or a target whose pointers may be 4 bytes wide.
    int32_t targetPlatform = -2;
    bool fold = false;
};

// Each appends the record's image to data at the next multiple of 16.
void WriteValueArrayImage(const ValueArray& values, dynamic_array<uint8_t>& data, const BlobImageOptions& options = {});
void WriteSkeletonImage(const Skeleton& skeleton, dynamic_array<uint8_t>& data, const BlobImageOptions& options = {});
void WriteSkeletonPoseImage(const SkeletonPose& pose, dynamic_array<uint8_t>& data, const BlobImageOptions& options = {});
void WriteAvatarMemoryImage(const AvatarMemory& memory, dynamic_array<uint8_t>& data, const BlobImageOptions& options = {});
// The controller memory depth first: the record, each state machine's memory appended as its
// pointer is written, the layer weights, the values. Records start and end on a multiple of 8;
// blocks are never folded. SizeControllerMemoryImage is the record's own size pass.
void WriteControllerMemoryImage(const animation::ControllerMemory& memory, dynamic_array<uint8_t>& data,
                                const BlobImageOptions& options = {});
size_t SizeControllerMemoryImage(const BlobImageOptions& options = {});

// Native images kept as bytes (copied to a 16-aligned address, image at its start): true when the
// record and every block it reaches lie inside the size bytes, aligned, so that the record may be
// used in place, and every bool is 0 or 1. Nothing is read outside the bytes.
bool CheckValueArrayImage(const void* image, size_t size);
bool CheckSkeletonImage(const void* image, size_t size);
bool CheckSkeletonPoseImage(const void* image, size_t size);
bool CheckAvatarMemoryImage(const void* image, size_t size);
bool CheckControllerMemoryImage(const void* image, size_t size);
} // namespace veltrin
