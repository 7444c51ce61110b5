/*
 * Keeps an object's position, rotation and scale relative to its parent and derives world values
 * by walking the m_Father links. World matrices are cached per transform, with a type byte that
 * sums up the scaling on the way to the root; GetCachedWorldMatrix fills both on demand. Notifying
 * setters end in SendTransformChanged, which clears the caches of the subtree and messages its
 * game objects, while the Silently setters collect bits in m_PendingChangeMask until
 * FlushPendingChanges sends them. A changed scale needs UpdateTransformType, because the matrix
 * code relies on the type to decide whether scale matters. CheckConsistency mends damaged parent
 * and child links.
 */
#include "Runtime/Transform/Transform.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Math/MathTransfers.h"

#include <cmath>
#include <cstring>

namespace
{
// How far scale components may differ from one another, or from 1, and still count as equal in
// ComputeTransformType.
constexpr float kScaleTypeTolerance = 1e-4f;
// Below this a scale component counts as flattened: its reciprocal is 0, not infinite.
constexpr float kScaleEpsilon = 1e-5f;
// (1e-5)^2 in single precision: the silent setters ignore changes within this squared distance.
constexpr float kSilentSqrTolerance = 9.9999994e-11f;

constexpr float kDegreesToRadians = 0.017453294f;
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kTwoPi = 6.2831855f;
// Just below 2*pi: an angle above it is reported as a tiny negative angle rather than as 360.
constexpr float kEulerUpperBound = 6.2830853f;
// Slightly below zero, so that rounding noise around 0 is not turned into an angle of almost 360
// degrees.
constexpr float kEulerLowerBound = -1e-4f;

float InverseSafe(float s)
{
    return std::fabs(s) <= kScaleEpsilon ? 0.0f : 1.0f / s;
}

Vector3f InverseSafe(const Vector3f& s)
{
    return {InverseSafe(s.x), InverseSafe(s.y), InverseSafe(s.z)};
}

// Sensitive to sign: for a unit q the squared distance to -q is 4, although both are the same
// rotation. A caller that compares rotations has to test both signs.
float SqrDistance(const Quaternionf& a, const Quaternionf& b)
{
    const Quaternionf d = a - b;
    return Dot(d, d);
}

// Shifts by one turn at most, so the input must already lie within a turn of the range. For
// example -1.5708 becomes 4.7124, which is 270 degrees, while -0.00005 is inside the bounds and
// stays.
float WrapEulerAngle(float radians)
{
    if (radians < kEulerLowerBound)
        return radians + kTwoPi;
    if (radians > kEulerUpperBound)
        return radians - kTwoPi;
    return radians;
}
}

Transform::Transform(MemoryLabel label)
    : Component(label), m_LocalScale(Vector3f::one()), m_CachedLocalToWorld(), m_Children(label)
{
    // Leads from the list node back to the transform that contains it.
    m_RootNode.owner = this;
}

// m_Children frees its storage with the transform's label.
Transform::~Transform() = default;

void Transform::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // A child is never in a root list; its parent's hierarchy code takes it out of m_Children.
    if (m_Father == nullptr)
        LeaveSceneRootList();
}

void Transform::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // Mode 0 drops the caches of the whole subtree and recomputes the type before the message goes
    // out, so receivers that ask for world matrices get values built from the loaded data.
    if (awakeMode == 0)
    {
        InvalidateHierarchy();
        UpdateTransformType();
        SendTransformChanged(kTRSChanged | kSetupAfterLoad);
    }
    // The IsLinked test keeps a transform that already sits in a root list from being added a
    // second time.
    if (m_Father == nullptr && !m_RootNode.IsLinked())
    {
        if (ISceneRootLists* scenes = GetSceneRootLists())
        {
            SceneRecord* scene = scenes->GetLoadingScene();
            JoinSceneRootList(scene != nullptr ? scene : scenes->GetActiveScene());
        }
    }
}

namespace
{
void LogTransformError(const char* message, InstanceID instanceID)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogError, instanceID, 0, 0);
}

// Infinite and NaN components (all exponent bits set) become 0.
void ZeroNonFinite(float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        uint32_t bits;
        // Copying the bytes reads the float's bit pattern without breaking the aliasing rules, and
        // the integer test does not depend on floating-point comparison settings.
        std::memcpy(&bits, &values[i], sizeof(bits));
        if ((bits & 0x7F800000u) == 0x7F800000u)
            values[i] = 0.0f;
    }
}

// Closes the gap by moving the tail down, which keeps the sibling order. The index must be below
// the size, since the count is unsigned; in a list of 5, erasing index 1 moves 3 pointers.
void EraseAt(Transform::TransformList& list, size_t index)
{
    std::memmove(list.data() + index, list.data() + index + 1, (list.size() - index - 1) * sizeof(Transform*));
    list.pop_back();
}

// The index stays put after an erase, because the next entry has moved into the freed slot;
// advancing would skip one of two adjacent duplicates.
void EraseAll(Transform::TransformList& list, const Transform* transform)
{
    for (size_t i = 0; i < list.size();)
    {
        if (list[i] == transform)
            EraseAt(list, i);
        else
            ++i;
    }
}
}

// Sets the upward link only. The child lists of the old and new parent, the cached matrices and
// the change messages are not touched here.
void Transform::SetParentInternal(Transform* parent)
{
    m_Father = parent;
    GameObject::NoteActivityInputsChanged();
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    // The repairs below cut and mend parent links.
    GameObject::NoteActivityInputsChanged();

    // The address of x is used as the start of consecutive floats. Zeroing comes before
    // normalising, because one NaN would spread through the length into all four components.
    ZeroNonFinite(&m_LocalRotation.x, 4);
    ZeroNonFinite(&m_LocalPosition.x, 3);
    ZeroNonFinite(&m_LocalScale.x, 3);
    m_LocalRotation = NormalizeSafe(m_LocalRotation);

    // A parent left out of the load (its stored data was damaged) is missing here as well: the
    // link goes without reaching into it. Children likewise, below.
    if (m_Father != nullptr && !IsObjectAvailable(m_Father->GetInstanceID()))
        m_Father = nullptr;

    // Before the parent learns of this child: a cycle must not be closed through the lists too.
    BreakAncestorCycle();

    // The child's own m_Father link wins over the list: a parent that does not list this child
    // gets it appended as its last child.
    if (m_Father != nullptr && m_Father->IndexOfChild(this) < 0)
        m_Father->m_Children.push_back(this);

    // The index advances only past a child that is kept; after an erase the same slot holds the
    // next candidate.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr || !IsObjectAvailable(child->GetInstanceID()))
        {
            LogTransformError("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            EraseAt(m_Children, i);
            continue;
        }
        // A child that names no parent at all does not belong here either.
        if (child->m_Father != this)
        {
            EraseAt(m_Children, i);
            LogTransformError("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        // Keeps the first occurrence and drops later ones, so {A, B, A} becomes {A, B}. The flag
        // limits the log to one message per child, however many extra links there were.
        bool removed = false;
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                EraseAt(m_Children, j);
                removed = true;
            }
            else
            {
                ++j;
            }
        }
        if (removed)
            LogTransformError("CheckConsistency: Transform child is linked multiple times to parent; removed "
                              "extraneous links from parent",
                              child->GetInstanceID());
        ++i;
    }
}

// Walks up from this transform and returns when the chain ends at a root. Otherwise it cuts the
// link above the cycle's entry, which need not be this transform. With A under B, B under C and C
// under B, a walk from A meets at C, finds B as the entry, and makes B a root with C still below
// it.
void Transform::BreakAncestorCycle()
{
    // Floyd's walk: a hare at double speed meets the tortoise only inside a cycle.
    Transform* slow = this;
    Transform* fast = this;
    for (;;)
    {
        if (fast->m_Father == nullptr || fast->m_Father->m_Father == nullptr)
            return;
        slow = slow->m_Father;
        fast = fast->m_Father->m_Father;
        if (slow == fast)
            break;
    }
    // Both walks, one from the start and one from the meeting point, reach the cycle's entry
    // together.
    Transform* entry = this;
    while (entry != fast)
    {
        entry = entry->m_Father;
        fast = fast->m_Father;
    }
    // Read before the link is cleared, since the parent's list must lose the entry too; a leftover
    // there would still lead downward around the loop.
    Transform* parent = entry->m_Father;
    EraseAll(parent->m_Children, entry);
    entry->m_Father = nullptr;
    LogTransformError("CheckConsistency: Transform parent chain loops back to itself; removed the link to its "
                      "parent",
                      entry->GetInstanceID());
}

void Transform::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero();
    m_LocalScale = Vector3f::one();
    UpdateTransformType();
    // Cleared here as well, because an unattached transform skips the send below that would
    // otherwise clear it.
    m_CachedMatrixValid = 0;
    if (IsAttached())
        SendTransformChanged(kTRSChanged);
}

// Reports bit 8 when the game object has a handler for kOnTransformChanged, and 0 without a game
// object. OnGameObjectChanged tests the same bit, so the two must change together.
uint32_t Transform::GetMessageInterestBits() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged) ? 8u : 0u;
}

// Remembers the answer as a flag, so that SpreadTransformChanged need not ask the game object
// about its handlers at each transform it visits.
void Transform::OnGameObjectChanged(uint32_t supportedMessages)
{
    m_SendTransformChangedMessages = (supportedMessages & 8u) != 0 ? 1 : 0;
}

// The type travels with the scale it was computed from, so the two stay in step. Parent, children,
// cached matrix and pending mask stay as they are, and no message is sent.
void Transform::CopyLocalValues(const Transform& other)
{
    m_LocalRotation = other.m_LocalRotation;
    m_LocalPosition = other.m_LocalPosition;
    m_LocalScale = other.m_LocalScale;
    m_LocalTransformType = other.m_LocalTransformType;
}

// --- Local values ---

void Transform::SetLocalPosition(const Vector3f& position)
{
    // Returning early for an unchanged value saves a walk over the whole subtree and the messages
    // it would send.
    if (position == m_LocalPosition)
        return;
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    // Normalised before the comparison, so that a scaled copy of the stored rotation, such as (0,
    // 0, 0, 2) against (0, 0, 0, 1), counts as no change.
    const Quaternionf normalized = NormalizeSafe(rotation);
    if (normalized == m_LocalRotation)
        return;
    m_LocalRotation = normalized;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (scale == m_LocalScale)
        return;
    m_LocalScale = scale;
    // Must precede the send: a receiver may ask for a matrix, and GetLocalTRSMatrix leaves the
    // scale out when the type says there is none.
    UpdateTransformType();
    SendTransformChanged(kTRSChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order)
{
    SetLocalRotation(EulerToQuaternion(degrees * kDegreesToRadians, order));
}

Vector3f Transform::GetLocalEulerAngles(RotationOrder order) const
{
    const Vector3f radians = QuaternionToEuler(NormalizeSafe(m_LocalRotation), order);
    return Vector3f(WrapEulerAngle(radians.x), WrapEulerAngle(radians.y), WrapEulerAngle(radians.z)) *
           kRadiansToDegrees;
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const Quaternionf normalized = NormalizeSafe(rotation);
    if (normalized == m_LocalRotation && position == m_LocalPosition && scale == m_LocalScale)
        return;
    m_LocalRotation = normalized;
    m_LocalPosition = position;
    // With the scale unchanged, a narrower mask tells receivers that only position and rotation
    // may differ.
    if (scale == m_LocalScale)
    {
        UpdateTransformType();
        SendTransformChanged(kPositionRotationChanged);
        return;
    }
    m_LocalScale = scale;
    UpdateTransformType();
    SendTransformChanged(kTRSChanged);
}

// Turns the transform about a world axis through its own position, which does not move; the angle
// is in radians. The axis is brought into local space first, which is why the new rotation is
// multiplied on the right of the local one.
void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    Vector3f axis = InverseTransformDirection(worldAxis);
    // A squared length, so axes shorter than about 0.003 are ignored rather than normalised from
    // almost nothing.
    if (SqrMagnitude(axis) <= 1e-5f)
        return;
    axis = Normalize(axis);
    const float halfAngle = angle * 0.5f;
    const float s = std::sin(halfAngle);
    const Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
    m_LocalRotation = NormalizeSafe(m_LocalRotation * q);
    SendTransformChanged(kRotationChanged);
}

// --- World values ---

Vector3f Transform::GetPosition() const
{
    // Carries the point upward one parent at a time: scale, then rotate, then translate. A local
    // (2, 0, 0) under an unrotated root at (1, 0, 0) with scale 3 ends at (7, 0, 0).
    Vector3f position = m_LocalPosition;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        position = t->m_LocalPosition + RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, position));
    return position;
}

// Multiplies the local rotations from the root down. Scale takes no part, so a mirroring ancestor
// does not show in the result.
Quaternionf Transform::GetRotation() const
{
    if (m_Father == nullptr)
        return m_LocalRotation;
    return m_Father->GetRotation() * m_LocalRotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
    {
        p = t->m_LocalPosition + RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, p));
        q = t->m_LocalRotation * q;
    }
    position = p;
    rotation = q;
}

// Does the walk of GetPositionAndRotation and gathers the type bits on the way, without using or
// filling the matrix cache.
uint8_t Transform::GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    uint8_t type = m_LocalTransformType;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
    {
        p = t->m_LocalPosition + RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, p));
        q = t->m_LocalRotation * q;
        type |= t->m_LocalTransformType;
    }
    position = p;
    rotation = q;
    // The gathered bits are a plain union; this call settles the mirror parity and the conflict
    // between uniform and non-uniform.
    return CombineTransformType(type);
}

// Starts at this transform rather than its parent, so the point passes through this transform's
// own scale, rotation and position too.
Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        p = t->m_LocalPosition + RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, p));
    return p;
}

// Recursion reaches the root first, then each level undoes its steps in reverse: translation,
// rotation, scale. A world (7, 0, 0) under an unrotated root at (1, 0, 0) with scale 3 gives (2,
// 0, 0). On an axis flattened by scale the result is 0.
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f p = m_Father != nullptr ? m_Father->InverseTransformPoint(point) : point;
    p = RotateVectorByQuat(Conjugate(m_LocalRotation), p - m_LocalPosition);
    // A scale within the tolerance of 1 counts as exactly 1 here, matching the matrix that
    // GetLocalTRSMatrix builds.
    if (m_LocalTransformType != kNoScaleTransform)
        p = Scale(p, InverseSafe(m_LocalScale));
    return p;
}

// Applies rotation only, so neither position nor scale along the chain affects the direction or
// its length.
Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

// The inverse mapping treats a flattened parent axis as 0, so the local coordinate along such an
// axis becomes 0 whatever position is asked for.
void Transform::SetPosition(const Vector3f& position)
{
    SetLocalPosition(m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    // SetLocalRotation normalises and runs the exact change test.
    SetLocalRotation(m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation);
}

// Stores the product as it comes, with no normalising on the way. The caller has to supply a
// rotation that is already of unit length.
void Transform::SetRotationNoNormalize(const Quaternionf& rotation)
{
    const Quaternionf local = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
    if (local == m_LocalRotation)
        return;
    m_LocalRotation = local;
    SendTransformChanged(kRotationChanged);
}

// There is no change test, so the subtree is notified even when the values are the same as before.
void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationNoNotify(position, rotation);
    SendTransformChanged(kPositionRotationChanged);
}

// Leaves the cached matrices valid and the pending mask empty of this change. World matrices
// reflect the new values only after a notification such as the one SetPositionAndRotation sends.
void Transform::SetPositionAndRotationNoNotify(const Vector3f& position, const Quaternionf& rotation)
{
    if (m_Father != nullptr)
    {
        m_LocalPosition = m_Father->InverseTransformPoint(position);
        m_LocalRotation = NormalizeSafe(Conjugate(m_Father->GetRotation()) * rotation);
    }
    else
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeSafe(rotation);
    }
}

void Transform::SetPositionNoNotify(const Vector3f& position)
{
    m_LocalPosition = m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position;
}

void Transform::SetRotationNoNotify(const Quaternionf& rotation)
{
    m_LocalRotation = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
}

// The product of rotation times scale from the root down to this transform. Rotated children below
// non-uniformly scaled parents bring shear into it, which is why the levels are multiplied as
// matrices instead of being kept as a rotation and a scale vector.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f local;
    QuaternionToMatrix(m_LocalRotation, local);
    local.Scale(m_LocalScale);
    if (m_Father == nullptr)
        return local;
    return m_Father->GetWorldRotationAndScale() * local;
}

// Takes the world rotation off the left of the combined matrix. For a root this leaves the plain
// scale matrix; with shear, entries off the diagonal remain.
Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    return inverseRotation * GetWorldRotationAndScale();
}

// Reads the diagonal only, so any shear in the off-diagonal entries is dropped and the result is
// then an approximation.
Vector3f Transform::GetLossyScale() const
{
    const Matrix3x3f m = GetWorldScaleMatrix();
    return {m.Get(0, 0), m.Get(1, 1), m.Get(2, 2)};
}

// --- Matrices ---

uint8_t Transform::GetLocalTRSMatrix(Matrix4x4f& out) const
{
    // Type 0 means the scale is 1 within the tolerance, so it is left out of the matrix.
    if (m_LocalTransformType == kNoScaleTransform)
        out.SetTR(m_LocalPosition, m_LocalRotation);
    else
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m_LocalTransformType;
}

// Expects the union of the type bits of this transform and its ancestors. If a parent and its
// child both have scale (-1, 1, 1), the parity is 1 xor 1 = 0: the mirror bit goes, while the
// non-uniform bit stays.
uint8_t Transform::CombineTransformType(uint8_t type) const
{
    if ((type & kOddNegativeScaleTransform) != 0)
    {
        // Two mirrorings cancel: only an odd count of them flips the world handedness.
        uint8_t parity = 0;
        for (const Transform* t = this; t != nullptr; t = t->m_Father)
            parity ^= t->m_LocalTransformType & kOddNegativeScaleTransform;
        type = uint8_t((type & ~kOddNegativeScaleTransform) | parity);
    }
    // Non-uniform outranks uniform, so a finished type carries at most one of the two bits.
    if ((type & kNonUniformScaleTransform) != 0)
        type = uint8_t(type & ~kUniformScaleTransform);
    return type;
}

// Multiplies upward until it meets an ancestor with a valid cache or the root, and fills the cache
// of this transform alone. A valid cache therefore does not imply valid ancestors, so invalidation
// has to visit the whole subtree and cannot stop at a transform that is already invalid.
void Transform::ComputeWorldMatrixUncached() const
{
    if (m_CachedMatrixValid)
        return;
    Matrix4x4f world;
    uint8_t type = GetLocalTRSMatrix(world);
    Matrix4x4f product;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
    {
        if (t->m_CachedMatrixValid)
        {
            MultiplyMatrices3x4(t->m_CachedLocalToWorld, world, product);
            world = product;
            // The ancestor's stored type already covers everything above it, just as its matrix
            // does, so the walk can end.
            type |= t->m_CachedWorldTransformType;
            break;
        }
        Matrix4x4f local;
        type |= t->GetLocalTRSMatrix(local);
        MultiplyMatrices3x4(local, world, product);
        world = product;
    }
    m_CachedLocalToWorld = world;
    m_CachedWorldTransformType = CombineTransformType(type);
    m_CachedMatrixValid = 1;
}

// Collects the invalid part of the chain from the bottom up, then computes it from the top down,
// so that each transform on the path ends with a valid cache. Later queries for siblings can start
// from these.
uint8_t Transform::GetCachedWorldMatrix(Matrix4x4f& out) const
{
    if (m_CachedMatrixValid)
    {
        out = m_CachedLocalToWorld;
        return m_CachedWorldTransformType;
    }

    // This transform and its ancestors with invalid caches, bottom first.
    const Transform* path[kMaxCachedPathLength + 1];
    int count = 0;
    const Transform* node = this;
    for (;;)
    {
        path[count++] = node;
        const Transform* parent = node->m_Father;
        if (parent == nullptr || parent->m_CachedMatrixValid)
            break;
        if (count == kMaxCachedPathLength)
        {
            // Deeper chains than the buffer: the parent's matrix comes from one uncached walk and
            // becomes the base.
            parent->ComputeWorldMatrixUncached();
            break;
        }
        node = parent;
    }

    // Null when the path reaches the root. Otherwise the cache of the base is valid, either
    // because the walk stopped at it for that reason or because it was just computed above.
    const Transform* base = path[count - 1]->m_Father;
    uint8_t type = base != nullptr ? base->m_CachedWorldTransformType : uint8_t(kNoScaleTransform);
    const Matrix4x4f* parentWorld = base != nullptr ? &base->m_CachedLocalToWorld : nullptr;
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform& t = *path[i];
        if (parentWorld != nullptr)
        {
            Matrix4x4f local;
            type |= t.GetLocalTRSMatrix(local);
            MultiplyMatrices3x4(*parentWorld, local, t.m_CachedLocalToWorld);
        }
        else
        {
            type |= t.GetLocalTRSMatrix(t.m_CachedLocalToWorld);
        }
        // The running type stays an uncombined union for the transforms further down; the value
        // stored is settled separately for each one, since mirror parity depends on its own chain.
        t.m_CachedWorldTransformType = t.CombineTransformType(type);
        t.m_CachedMatrixValid = 1;
        parentWorld = &t.m_CachedLocalToWorld;
    }

    out = m_CachedLocalToWorld;
    return m_CachedWorldTransformType;
}

// Chains the inverses with the root's on the right, so a world point passes through the topmost
// inverse first. The result is computed anew on each call and does not use the matrix cache.
Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f m;
    m.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_LocalTransformType != kNoScaleTransform)
    {
        // S' * M: row r of M scaled by the reciprocal of scale component r.
        const Vector3f inverseScale = InverseSafe(m_LocalScale);
        // The translation column is scaled along with the rest, because the reciprocal scale
        // applies after the inverse translation and rotation.
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 4; ++column)
                m.Get(row, column) *= inverseScale[row];
        }
    }
    if (m_Father == nullptr)
        return m;
    const Matrix4x4f parentWorldToLocal = m_Father->GetWorldToLocalMatrix();
    Matrix4x4f result;
    MultiplyMatrices3x4(m, parentWorldToLocal, result);
    return result;
}

// The position still includes the ancestors' scales, since it is the true world position; the axes
// are rotated but keep unit length.
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTRInverse(position, rotation);
    return m;
}

// Splits the world matrix: multiplying by the inverse of its rotation and position leaves scale
// and shear. Without either scale bit in the type this is the identity, and the products are
// skipped.
uint8_t Transform::GetWorldScaleAndShearMatrix(Matrix4x4f& out) const
{
    Matrix4x4f world;
    const uint8_t type = GetCachedWorldMatrix(world);
    if ((type & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0)
    {
        out.SetIdentity();
        return type;
    }
    const Matrix4x4f worldToLocalNoScale = GetWorldToLocalMatrixNoScale();
    MultiplyMatrices3x4(worldToLocalNoScale, world, out);
    // The translations cancel in the product up to rounding; setting them to 0 removes the
    // remainder.
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    return type;
}

// --- Notification ---

void Transform::SendTransformChanged(uint32_t mask)
{
    // The spread starts with no activity pass made yet, so the version passed along has no meaning
    // until one is.
    SpreadTransformChanged(mask, false, 0);
}

// Handles this transform first and then its children, merging the incoming mask with changes
// recorded silently before. A child with a silent rotation of its own, reached from a moved
// parent, reports the rotation and the position but not kChangedByAncestor.
void Transform::SpreadTransformChanged(uint32_t mask, bool activityCovered, uint32_t coveredVersion)
{
    const uint32_t pending = m_PendingChangeMask;
    const uint32_t combined = pending | mask;
    // A child's world position can move when an ancestor merely rotates or scales, so the position
    // bit is added on the way down.
    const uint32_t childMask = combined | kChangedByAncestor | kPositionChanged;
    // A transform with changes of its own is not reported as changed only through its ancestor.
    const uint32_t effective = pending != 0 ? combined & ~uint32_t(kChangedByAncestor) : combined;

    // Cleared before the messages go out: a silent change made by a receiver is then kept for the
    // next flush instead of being wiped, and a matrix it requests is rebuilt.
    m_PendingChangeMask = 0;
    m_CachedMatrixValid = 0;

    if (m_SendTransformChangedMessages || (effective & kParentChanged) != 0)
    {
        GameObject* gameObject = GetGameObjectPtr();
        MIREL_ASSERT(gameObject != nullptr);
        if (gameObject != nullptr)
        {
            if (m_SendTransformChangedMessages)
            {
                MessagePayload data = MessagePayload::Int(int32_t(effective));
                gameObject->SendMessage(kOnTransformChanged, data);
            }
            if ((effective & (kParentChanged | kSiblingOrderChanged)) != 0)
            {
                // Every transform of the subtree re-evaluates its activity, but one pass from the
                // highest computed one already covers the subtree below it; the transforms there
                // repeat it only when a receiver has since changed something it depends on.
                if (!activityCovered || GameObject::GetActivityInputsVersion() != coveredVersion)
                {
                    activityCovered = gameObject->RefreshActivationOfHierarchy();
                    // Read after the pass, so the transforms below compare against the state the
                    // pass left behind.
                    coveredVersion = GameObject::GetActivityInputsVersion();
                }
                gameObject->SendMessage(kOnTransformParentChanged);
            }
        }
    }

    // Indexed, with the size re-read: a receiver may edit the hierarchy while the change spreads.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->SpreadTransformChanged(childMask, activityCovered, coveredVersion);
}

// Clears the caches of the subtree without sending messages; pending changes stay recorded.
void Transform::InvalidateHierarchy()
{
    m_CachedMatrixValid = 0;
    for (Transform* child : m_Children)
        child->InvalidateHierarchy();
}

// Reaches a game object before those of its children. The loop is indexed for the same reason as
// in SpreadTransformChanged.
void Transform::SendMessageToHierarchy(const MessageDescriptor& message, MessagePayload& data)
{
    SendMessageToGameObject(message, data);
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->SendMessageToHierarchy(message, data);
}

// Stores the value and records a bit, leaving the cached matrix valid until FlushPendingChanges. A
// move of 0.000005 (squared 2.5e-11) is ignored, while 0.0001 (1e-8) is stored. The comparison is
// with the stored value, so small steps in one direction are taken up once their sum passes the
// tolerance.
void Transform::SetLocalPositionSilently(const Vector3f& position)
{
    if (SqrMagnitude(position - m_LocalPosition) <= kSilentSqrTolerance)
        return;
    m_LocalPosition = position;
    m_PendingChangeMask |= kPositionChanged;
}

void Transform::SetLocalRotationSilently(const Quaternionf& rotation)
{
    // q and -q are the same rotation.
    if (SqrDistance(rotation, m_LocalRotation) <= kSilentSqrTolerance ||
        SqrDistance(rotation, -m_LocalRotation) <= kSilentSqrTolerance)
        return;
    // Stored as given, without normalising, unlike in SetLocalRotation.
    m_LocalRotation = rotation;
    m_PendingChangeMask |= kRotationChanged;
}

void Transform::SetLocalScaleSilently(const Vector3f& scale)
{
    if (SqrMagnitude(scale - m_LocalScale) <= kSilentSqrTolerance)
        return;
    m_LocalScale = scale;
    m_PendingChangeMask |= kScaleChanged;
    // The type is updated at once, not at the flush, because the point and matrix functions read
    // it together with the scale.
    UpdateTransformType();
}

// Finds the highest transforms with pending bits and sends from there; where nothing is pending it
// goes on to the children.
void Transform::FlushPendingChanges()
{
    // One send covers the whole subtree, so the children need no flush of their own.
    if (m_PendingChangeMask != 0)
    {
        SendTransformChanged(m_PendingChangeMask);
        return;
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->FlushPendingChanges();
}

// Classifies a scale for the matrix code. (1, 1, 1) gives no scale, (2, 2, 2) uniform, (-1, 1, 1)
// non-uniform with a mirror, and (-1, -1, 1) non-uniform alone, because its product is positive.
uint8_t Transform::ComputeTransformType(const Vector3f& scale)
{
    const bool uniform = std::fabs(scale.x - scale.y) <= kScaleTypeTolerance &&
                         std::fabs(scale.y - scale.z) <= kScaleTypeTolerance;
    if (uniform)
    {
        // Testing x is enough, since y and z were just found equal to it within the tolerance.
        if (std::fabs(scale.x - 1.0f) <= kScaleTypeTolerance)
            return kNoScaleTransform;
        // A uniform mirroring flips all three axes: an odd count, and no longer a plain scale.
        if (scale.x < 0.0f)
            return kNonUniformScaleTransform | kOddNegativeScaleTransform;
        return kUniformScaleTransform;
    }
    if (scale.x * scale.y * scale.z < 0.0f)
        return kNonUniformScaleTransform | kOddNegativeScaleTransform;
    return kNonUniformScaleTransform;
}

void Transform::UpdateTransformType()
{
    m_LocalTransformType = ComputeTransformType(m_LocalScale);
}

// Ends only on a chain without a loop, which BreakAncestorCycle establishes.
Transform* Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t;
}

// --- Stored form ---

namespace
{
constexpr uint32_t kLocalValueMetaFlags = 0x800;
// Carried by the value's own node only, not by its components.
constexpr uint32_t kLocalValueNodeFlag = 0x200000;
constexpr uint32_t kChildrenMetaFlags = 0x10041;
constexpr uint32_t kFatherMetaFlags = 0x10001;

InstanceID InstanceIDOf(const Transform* transform)
{
    return transform != nullptr ? transform->GetInstanceID() : 0;
}

// Null for an id that names no transform.
Transform* AsTransform(Object* object)
{
    // The class test guards the static_cast below, which checks nothing itself; classes derived
    // from Transform pass as well.
    if (object == nullptr || !IsDerivedFrom(*object, Transform::kClassID))
        return nullptr;
    return static_cast<Transform*>(object);
}
}

// Transfers the local values directly and the links as instance ids, which are turned back into
// pointers after a read or a remap.
template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    StoredQuaternionf<kLocalValueNodeFlag> rotation{&m_LocalRotation};
    StoredVector3f<kLocalValueNodeFlag> position{&m_LocalPosition};
    StoredVector3f<kLocalValueNodeFlag> scale{&m_LocalScale};
    transfer.Transfer(rotation, "m_LocalRotation", kLocalValueMetaFlags);
    transfer.Transfer(position, "m_LocalPosition", kLocalValueMetaFlags);
    transfer.Transfer(scale, "m_LocalScale", kLocalValueMetaFlags);

    // Memory round trips copy a transform without its place in the hierarchy.
    if (!transfer.HasOption(kMemoryRoundTrip))
    {
        dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
        PPtr<Transform> father(InstanceIDOf(m_Father));
        // A converting read that finds no list keeps the current one.
        if constexpr (!TransferFunction::IsReading() || TransferFunction::IsConvertingRead())
        {
            children.reserve(m_Children.size());
            for (const Transform* child : m_Children)
                children.push_back(PPtr<Transform>(InstanceIDOf(child)));
        }

        transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
        transfer.Transfer(father, "m_Father", kFatherMetaFlags);

        if constexpr (TransferFunction::IsReading())
        {
            // Both options must be set for the references to be resolved as on a loading thread.
            const bool loadingThread =
                transfer.HasOption(kReadWriteFromSerializedFile) && transfer.HasOption(kLoadPathRead);
            m_Children.clear();
            // A child that does not resolve to a transform enters the list as null and keeps its
            // slot; CheckConsistency removes such entries later.
            for (const PPtr<Transform>& child : children)
                m_Children.push_back(AsTransform(ResolveLoadedReference(child.GetInstanceID(), loadingThread)));
            m_Father = AsTransform(ResolveLoadedReference(father.GetInstanceID(), loadingThread));
            GameObject::NoteActivityInputsChanged();
        }
        else if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            if (transfer.IsWritingBack())
            {
                // The slots match one to one, because the temporary list was filled from
                // m_Children in the same order.
                for (size_t i = 0; i < children.size(); ++i)
                    m_Children[i] = AsTransform(DereferenceInstanceID(children[i].GetInstanceID()));
                m_Father = AsTransform(DereferenceInstanceID(father.GetInstanceID()));
                GameObject::NoteActivityInputsChanged();
            }
        }
    }

    // The type is not stored, so it is derived from the scale just read. This sits outside the
    // branch above because memory round trips bring in a new scale too.
    if constexpr (TransferFunction::IsReading())
        UpdateTransformType();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Transform)
