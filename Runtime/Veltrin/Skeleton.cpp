/*
 * Builds, loads, checks and copies skeletons and poses, and converts poses between local and
 * global space, as xforms or as matrices. The conversions rest on one rule, which ValidateSkeleton
 * checks: a parent's index is lower than its child's, so one pass up the indices finds the
 * parent's global transform finished. The whole-pose forms use that pass; the chain forms follow
 * parent links between two nodes through two shared templates that differ in order. The Create
 * functions return either a complete object or null after releasing what they took.
 */
#include "Runtime/Veltrin/Skeleton.h"

#include "Runtime/Serialize/TransferKinds.h"

#include <cmath>

namespace veltrin::skeleton
{
template <class TransferFunction>
void Skeleton::Transfer(TransferFunction& transfer)
{
    // Nodes, identifiers and axes are plain numbers with no object references among them, so a
    // pass that only remaps references has nothing to visit.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    // Two stored lists share one count in memory. A stored skeleton whose lists differ in length
    // keeps the shorter count, so that no index reaches past either block.
    uint32_t nodeCount = m_Count;
    // Each list gets its own copy of the count, because one shared variable would let the second
    // list overwrite the length of the first. With 5 nodes and 3 identifiers read, m_Count becomes
    // 3 and the last two nodes are out of reach.
    uint32_t idCount = m_Count;
    TransferBlobArray(transfer, nodeCount, m_Node, "m_Node", 4);
    TransferBlobArray(transfer, idCount, m_ID, "m_ID", 4);
    m_Count = nodeCount < idCount ? nodeCount : idCount;
    TransferBlobArray(transfer, m_AxesCount, m_AxesArray, "m_AxesArray", 16);
}
// The body of Skeleton::Transfer is visible in this source file alone, so the instantiations that
// other files link against have to be made here.
MIREL_INSTANTIATE_TRANSFERS(Skeleton)
MIREL_INSTANTIATE_TRANSFERS(SkeletonPose)

void FillEulerSignTable(EulerSignTable& table)
{
    static const float kSigns[6][2][4] = {
        {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
        {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
    };
    for (int order = 0; order < 6; ++order)
        for (int k = 0; k < 2; ++k)
            table.signs[order][k] = float4(kSigns[order][k][0], kSigns[order][k][1], kSigns[order][k][2], kSigns[order][k][3]);
}

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    Skeleton* skeleton = memory::New<Skeleton>(allocator);
    if (skeleton == nullptr)
        return nullptr;
    bool nodesOk, idsOk, axesOk;
    Node* nodes = memory::NewArray<Node>(allocator, nodeCount, nodesOk, 4);
    uint32_t* ids = memory::NewArray<uint32_t>(allocator, nodeCount, idsOk, 4);
    Axes* axes = memory::NewArray<Axes>(allocator, axesCount, axesOk, 16);
    // The flags decide, not the pointers, and all three requests are made before the test, so this
    // one branch releases whatever was obtained. The counts are set further down, which means no
    // caller sees a count without its storage.
    if (!nodesOk || !idsOk || !axesOk)
    {
        memory::Delete(allocator, axes);
        memory::Delete(allocator, ids);
        memory::Delete(allocator, nodes);
        memory::Delete(allocator, skeleton);
        return nullptr;
    }
    skeleton->m_Count = nodeCount;
    skeleton->m_Node = nodes;
    skeleton->m_ID = ids;
    skeleton->m_AxesCount = axesCount;
    skeleton->m_AxesArray = axes;
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (skeleton == nullptr)
        return;
    memory::Delete(allocator, skeleton->m_AxesArray.Get());
    memory::Delete(allocator, skeleton->m_ID.Get());
    memory::Delete(allocator, skeleton->m_Node.Get());
    memory::Delete(allocator, skeleton);
}

// Elements are copied and the destination's pointers stay as they are, so each skeleton goes on
// owning its own blocks. The destination's counts are overwritten without being compared, so the
// caller has to know the real capacity of those blocks.
void CopySkeleton(const Skeleton& source, Skeleton& destination)
{
    destination.m_Count = source.m_Count;
    for (uint32_t i = 0; i < source.m_Count; ++i)
    {
        destination.m_Node[i] = source.m_Node[i];
        destination.m_ID[i] = source.m_ID[i];
    }
    destination.m_AxesCount = source.m_AxesCount;
    for (uint32_t i = 0; i < source.m_AxesCount; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

// A linear search: when an identifier occurs twice, the lowest index wins.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    return -1;
}

// The output needs a.m_Count entries, and -1 marks a node of a that b lacks. With identifiers {7,
// 9, 4} in a and {4, 7} in b, the output is {1, -1, 0}.
void BuildSkeletonIndexArray(const Skeleton& a, const Skeleton& b, int32_t* output)
{
    for (uint32_t i = 0; i < a.m_Count; ++i)
        output[i] = FindSkeletonNode(b, a.m_ID[i]);
}

// Turns the result of BuildSkeletonIndexArray round, with one entry per node of b. The fill with
// -1 comes first because some nodes of b may have no partner. From {1, -1, 0} and two nodes in b
// comes {2, 0}. Where two nodes of a map to the same node of b, the later one stays.
void BuildReverseIndexArray(int32_t* output, const int32_t* aToB, const Skeleton& a, const Skeleton& b)
{
    for (uint32_t k = 0; k < b.m_Count; ++k)
        output[k] = -1;
    for (uint32_t i = 0; i < a.m_Count; ++i)
        if (aToB[i] != -1)
            output[aToB[i]] = int32_t(i);
}

bool ValidateSkeleton(const Skeleton& skeleton, const char*& error)
{
    if (skeleton.m_Count != 0 && (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull()))
    {
        error = "its node list is missing";
        return false;
    }
    if (skeleton.m_AxesCount != 0 && skeleton.m_AxesArray.IsNull())
    {
        error = "its axes list is missing";
        return false;
    }
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        // For i = 0 every non-negative parent fails the test, so the first node must have parent
        // -1. The sign is tested before the cast, since a negative index cast to uint32_t would
        // become a huge one.
        const Node& node = skeleton.m_Node[i];
        // Node 0 is the root; every other parent precedes its child.
        if (node.m_ParentId < -1 || (node.m_ParentId >= 0 && uint32_t(node.m_ParentId) >= i))
        {
            error = "a node's parent does not precede it";
            return false;
        }
        if (node.m_AxesId < -1 || (node.m_AxesId >= 0 && uint32_t(node.m_AxesId) >= skeleton.m_AxesCount))
        {
            error = "a node's axes index lies outside the axes list";
            return false;
        }
    }
    return true;
}

SkeletonPose* CreateSkeletonPose(uint32_t count, memory::Allocator& allocator)
{
    SkeletonPose* pose = memory::New<SkeletonPose>(allocator);
    if (pose == nullptr)
        return nullptr;
    bool ok;
    xform* x = memory::NewArray<xform>(allocator, count, ok, 16);
    if (!ok)
    {
        memory::Delete(allocator, pose);
        return nullptr;
    }
    pose->m_Count = count;
    pose->m_X = x;
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    memory::Delete(allocator, pose->m_X.Get());
    memory::Delete(allocator, pose);
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(uint32_t count, memory::Allocator& allocator)
{
    SkeletonMatrixPose* pose = memory::New<SkeletonMatrixPose>(allocator);
    if (pose == nullptr)
        return nullptr;
    bool ok;
    Matrix* m = memory::NewArray<Matrix>(allocator, count, ok, 16);
    if (!ok)
    {
        memory::Delete(allocator, pose);
        return nullptr;
    }
    pose->m_Count = count;
    pose->m_M = m;
    return pose;
}

void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    memory::Delete(allocator, pose->m_M.Get());
    memory::Delete(allocator, pose);
}

// Copies the nodes both poses have; what the destination holds beyond them keeps its old values.
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t count = source.m_Count < destination.m_Count ? source.m_Count : destination.m_Count;
    for (uint32_t i = 0; i < count; ++i)
        destination.m_X[i] = source.m_X[i];
}

// Expands the quaternion, taken to be of unit length, into rotation columns and scales each by its
// own axis factor. For a quarter turn about z, zz and wz are both 0.5, so column 0 is (0, 1, 0)
// times s.x and column 1 is (-1, 0, 0) times s.y.
Matrix MatrixFromXform(const xform& x)
{
    const float4& q = x.q;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix m;
    m.m_Col[0] = float4(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0) * x.s.x;
    m.m_Col[1] = float4(2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0) * x.s.y;
    m.m_Col[2] = float4(2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0) * x.s.z;
    m.m_Col[3] = x.t;
    return m;
}

void PoseToMatrixPose(const SkeletonPose& pose, SkeletonMatrixPose& matrices)
{
    const uint32_t count = pose.m_Count < matrices.m_Count ? pose.m_Count : matrices.m_Count;
    for (uint32_t i = 0; i < count; ++i)
        matrices.m_M[i] = MatrixFromXform(pose.m_X[i]);
}

// Index entries are used as they are, so a -1 as left by BuildSkeletonIndexArray must not reach
// this loop. Nodes of the destination that no entry names keep their values.
void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index)
{
    for (uint32_t i = 0; i < count; ++i)
        destination.m_X[index[i]] = source.m_X[i];
}

void ScatterToMatrixPose(const SkeletonPose& source, SkeletonMatrixPose& destination, uint32_t count, const int32_t* index)
{
    for (uint32_t i = 0; i < count; ++i)
        destination.m_M[index[i]] = MatrixFromXform(source.m_X[i]);
}

namespace
{
// The parent's 3x3 part times a vector (w of the result 0).
float4 Mul3(const Matrix& m, const float4& v)
{
    float4 r = m.m_Col[0] * v.x + m.m_Col[1] * v.y + m.m_Col[2] * v.z;
    r.w = 0.0f;
    return r;
}

// The child's translation goes through the parent's 3x3 part before the parent's translation is
// added. The w of the last column is then taken from the child alone, so that the parent's w does
// not add up along a chain.
Matrix MatrixMul(const Matrix& parent, const Matrix& child)
{
    Matrix r;
    for (int c = 0; c < 3; ++c)
        r.m_Col[c] = Mul3(parent, child.m_Col[c]);
    r.m_Col[3] = parent.m_Col[3] + Mul3(parent, child.m_Col[3]);
    r.m_Col[3].w = child.m_Col[3].w;
    return r;
}

// The inverse of the 3x3 part through cofactors; the identity when |det| < 1e-6.
Matrix Inverse3(const Matrix& m)
{
    const float4& a = m.m_Col[0];
    const float4& b = m.m_Col[1];
    const float4& c = m.m_Col[2];
    // Rows of the inverse are the cross products of the columns over the determinant.
    const float4 r0 = cross3(b, c);
    const float4 r1 = cross3(c, a);
    const float4 r2 = cross3(a, b);
    const float det = a.x * r0.x + a.y * r0.y + a.z * r0.z;
    Matrix inverse;
    // Returning before the division keeps infinities out of the result. The limit applies to the
    // product of the scales: a uniform scale of 0.009 gives about 7.3e-7 and already yields the
    // identity.
    if (std::fabs(det) < 1e-6f)
        return inverse;
    const float s = 1.0f / det;
    inverse.m_Col[0] = float4(r0.x, r1.x, r2.x, 0) * s;
    inverse.m_Col[1] = float4(r0.y, r1.y, r2.y, 0) * s;
    inverse.m_Col[2] = float4(r0.z, r1.z, r2.z, 0) * s;
    return inverse;
}

// Undoes MatrixMul: the parent's translation is subtracted first, while both are still in global
// space, and only then is the difference taken through the inverse.
Matrix MatrixInvMul(const Matrix& parent, const Matrix& global)
{
    const Matrix inverse = Inverse3(parent);
    Matrix r;
    for (int c = 0; c < 3; ++c)
        r.m_Col[c] = Mul3(inverse, global.m_Col[c]);
    r.m_Col[3] = Mul3(inverse, global.m_Col[3] - parent.m_Col[3]);
    r.m_Col[3].w = global.m_Col[3].w;
    return r;
}
}

void LocalToGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    global.m_X[0] = local.m_X[0];
    // A further root (parent -1) takes its local transform, as in the chain forms.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        global.m_X[i] = parent < 0 ? local.m_X[i] : xformMul(global.m_X[parent], local.m_X[i]);
    }
}

void LocalToGlobalMatrixPose(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    global.m_M[0] = local.m_M[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        global.m_M[i] = parent < 0 ? local.m_M[i] : MatrixMul(global.m_M[parent], local.m_M[i]);
    }
}

namespace
{
// The shared walk of the chain conversions: from node a up to b (or the root), parents first for
// the local-to-global ones, children first for the global-to-local ones.
template <class Compose>
void RootwardThenDown(const Skeleton& skeleton, int32_t a, int32_t b, Compose compose)
{
    // The walk climbs by recursion and composes on the way back. For a chain 0, 1, 2, 3 with a = 3
    // and b = 2 it calls compose(2, 1), then compose(3, 2), so node 1 must already be global. If b
    // is not on the path, the walk goes on to the root.
    const int32_t parent = skeleton.m_Node[a].m_ParentId;
    if (parent < 0)
    {
        compose(a, -1);
        return;
    }
    if (a != b)
        RootwardThenDown(skeleton, parent, b, compose);
    compose(a, parent);
}

template <class Compose>
void DownThenRootward(const Skeleton& skeleton, int32_t a, int32_t b, Compose compose)
{
    // Children come first because the pose may be converted in place: a node needs its parent's
    // global value, which must not have been turned into a local one yet. A negative a does
    // nothing.
    for (int32_t node = a; node >= 0;)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        compose(node, parent);
        if (parent < 0 || node == b)
            return;
        node = parent;
    }
}
}

void LocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    RootwardThenDown(skeleton, a, b, [&](int32_t node, int32_t parent) {
        global.m_X[node] = parent < 0 ? local.m_X[node] : xformMul(global.m_X[parent], local.m_X[node]);
    });
}

void LocalToGlobalMatrixChain(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global,
                              int32_t a, int32_t b)
{
    RootwardThenDown(skeleton, a, b, [&](int32_t node, int32_t parent) {
        global.m_M[node] = parent < 0 ? local.m_M[node] : MatrixMul(global.m_M[parent], local.m_M[node]);
    });
}

void GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b)
{
    DownThenRootward(skeleton, a, b, [&](int32_t node, int32_t parent) {
        local.m_X[node] = parent < 0 ? global.m_X[node] : xformInvMul(global.m_X[parent], global.m_X[node]);
    });
}

void GlobalToLocalMatrixChain(const Skeleton& skeleton, const SkeletonMatrixPose& global, SkeletonMatrixPose& local,
                              int32_t a, int32_t b)
{
    DownThenRootward(skeleton, a, b, [&](int32_t node, int32_t parent) {
        local.m_M[node] = parent < 0 ? global.m_M[node] : MatrixInvMul(global.m_M[parent], global.m_M[node]);
    });
}

// Only the rotations are written; translation and scale in the output stay as they were.
// Normalizing after each product keeps rounding errors from growing along the chain.
void GlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    RootwardThenDown(skeleton, a, b, [&](int32_t node, int32_t parent) {
        global.m_X[node].q =
            parent < 0 ? local.m_X[node].q : normalize4(qmul(global.m_X[parent].q, local.m_X[node].q));
    });
}

void LocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b)
{
    DownThenRootward(skeleton, a, b, [&](int32_t node, int32_t parent) {
        // The conjugate stands in for the inverse, which holds only for quaternions of unit
        // length.
        local.m_X[node].q =
            parent < 0 ? global.m_X[node].q : normalize4(qmul(qconj(global.m_X[parent].q), global.m_X[node].q));
    });
}
} // namespace veltrin::skeleton
