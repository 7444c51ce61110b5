#pragma once

// The animation baker: builds the skeleton, controller and clip fixtures that the animation
// runtime is tested against, writes them through the write transfer, and makes the byte-swapped
// copy of any stored form from its type tree. No authoring tool exists; the avatar and humanoid rig
// fixtures are in AvatarFixtures.h.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Veltrin/BlobImage.h"
#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/Skeleton.h"

#include <cstdint>
#include <string>
#include <vector>

namespace animationbaker
{
// One key of an authored curve: time, value and the tangents on either side.
struct HermiteKey
{
    float time;
    float value;
    float inSlope;
    float outSlope;
};
using HermiteCurve = std::vector<HermiteKey>;

// The value of the curve at the time: the Hermite segment of the last key at or before it (found
// by binary search), the first key's value before the first key, the last's after the last.
float EvaluateHermite(const HermiteCurve& curve, float time);

// The key stream of the curves: one frame per distinct key time, each with a key for every curve
// that starts a segment there (the last key of a curve holds its value), then the final frame at
// +infinity.
std::vector<uint32_t> BuildKeyStream(const std::vector<HermiteCurve>& curves);

// The fixtures, created from the allocator.
veltrin::Skeleton* BuildChainSkeleton(veltrin::memory::Allocator& allocator);
veltrin::ControllerConstant* BuildController(veltrin::memory::Allocator& allocator);
// Streamed curves from the Hermite curves, dense curves of frames rows, constants.
veltrin::animation::Clip* BuildClip(const std::vector<HermiteCurve>& streamed, const std::vector<std::vector<float>>& denseFrames,
                                    float sampleRate, float beginTime, const std::vector<float>& constants,
                                    veltrin::memory::Allocator& allocator);
// The curves of the clip fixture.
std::vector<HermiteCurve> FixtureStreamedCurves();
veltrin::animation::Clip* BuildFixtureClip(veltrin::memory::Allocator& allocator);

// The stored form of a record, native order, through the write transfer with the allocator.
template <class T>
dynamic_array<uint8_t> WriteStored(T& record, veltrin::memory::Allocator& allocator)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(kNoTransferOptions, BinaryWriteTransfer::kCurrentTargetPlatform, &allocator);
    transfer.Begin(sink);
    transfer.TransferRoot(record, T::GetTypeString());
    transfer.Finish();
    return data;
}

template <class T>
void BuildStoredTree(T& record, TypeTree& tree)
{
    BuildTypeTree(record, T::GetTypeString(), tree, kNoTransferOptions);
}

// The same stored form in the other byte order: every 2-, 4- and 8-byte leaf and every array
// count reversed, walking the type tree over the bytes. False when the bytes do not follow the
// tree.
bool SwapStoredBytes(const TypeTree& tree, const dynamic_array<uint8_t>& native, dynamic_array<uint8_t>& swapped);

struct Fixture
{
    std::string name;
    dynamic_array<uint8_t> native;
    dynamic_array<uint8_t> swapped;
};
// Every fixture in the current layouts (the avatar constants too), native and swapped.
std::vector<Fixture> BakeFixtures();
// The relocatable images of a value array, the chain skeleton, a pose, an avatar memory and the
// controller fixture's memory, native and swapped.
std::vector<Fixture> BakeImages();
} // namespace animationbaker
