#pragma once

// Skeletons (the constant description of a transform hierarchy: nodes in parent-before-child
// order, one identifier per node, the muscle axes of humanoid bones) and poses, one xform or one
// affine matrix per node, with the conversions between local and global space.

#include "Runtime/Veltrin/Blob.h"

#include <cstdint>

namespace veltrin
{
namespace skeleton
{
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    static const char* GetTypeString() { return "Node"; }
    static constexpr uint64_t kMinimumStoredSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ParentId);
        TRANSFER(m_AxesId);
    }
};

struct Limit
{
    float4 m_Min = float4(1.0f, 1.0f, 1.0f, 1.0f);
    float4 m_Max = float4(-1.0f, -1.0f, -1.0f, -1.0f);

    static const char* GetTypeString() { return "Limit"; }
    static constexpr uint64_t kMinimumStoredSize = 32;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Min);
        TRANSFER(m_Max);
    }
};

struct alignas(16) Axes
{
    float4 m_PreQ = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 m_PostQ = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 m_Sgn = float4(1.0f, 1.0f, 1.0f, 1.0f);
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = 3;

    static const char* GetTypeString() { return "Axes"; }
    static constexpr uint64_t kMinimumStoredSize = 88;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_PreQ);
        TRANSFER(m_PostQ);
        TRANSFER(m_Sgn);
        TRANSFER(m_Limit);
        TRANSFER(m_Length);
        TRANSFER(m_Type);
    }
};

struct Skeleton
{
    // Shared by the node list and the identifier list.
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    static constexpr uint64_t kMinimumStoredSize = 12;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    static constexpr uint64_t kMinimumStoredSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            return;
        TransferBlobArray(transfer, m_Count, m_X, "m_X", 16);
    }
};

// Columns: the images of the x, y and z axes times the matching scale, then the translation.
struct alignas(16) Matrix
{
    float4 m_Col[4] = {float4(1, 0, 0, 0), float4(0, 1, 0, 0), float4(0, 0, 1, 0), float4(0, 0, 0, 0)};
};

struct SkeletonMatrixPose
{
    uint32_t m_Count = 0;
    OffsetPtr<Matrix> m_M;
};

// One table per unit of code that composes Euler rotations: six pairs of sign vectors by order.
struct EulerSignTable
{
    float4 signs[6][2];
};
void FillEulerSignTable(EulerSignTable& table);

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);
// Into the destination's existing blocks, which must be at least as large.
void CopySkeleton(const Skeleton& source, Skeleton& destination);
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id);
void BuildSkeletonIndexArray(const Skeleton& a, const Skeleton& b, int32_t* output);
void BuildReverseIndexArray(int32_t* output, const int32_t* aToB, const Skeleton& a, const Skeleton& b);
// A skeleton read from stored bytes, checked once before anything evaluates it: parents before
// children, axes indices inside the axes array. False with the reason in error.
bool ValidateSkeleton(const Skeleton& skeleton, const char*& error);

SkeletonPose* CreateSkeletonPose(uint32_t count, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
SkeletonMatrixPose* CreateSkeletonMatrixPose(uint32_t count, memory::Allocator& allocator);
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator);
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
Matrix MatrixFromXform(const xform& x);
void PoseToMatrixPose(const SkeletonPose& pose, SkeletonMatrixPose& matrices);
void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index);
void ScatterToMatrixPose(const SkeletonPose& source, SkeletonMatrixPose& destination, uint32_t count, const int32_t* index);

void LocalToGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void LocalToGlobalMatrixPose(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global);
// The chain operations accept the same pose as input and output.
void LocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b);
void LocalToGlobalMatrixChain(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global,
                              int32_t a, int32_t b);
void GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b);
void GlobalToLocalMatrixChain(const Skeleton& skeleton, const SkeletonMatrixPose& global, SkeletonMatrixPose& local,
                              int32_t a, int32_t b);
void GlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b);
void LocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b);
} // namespace skeleton

using skeleton::Skeleton;
using skeleton::SkeletonMatrixPose;
using skeleton::SkeletonPose;
} // namespace veltrin
