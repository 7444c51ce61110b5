#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// The transform component: every game object's place in space and in the scene hierarchy.

struct SceneRecord;
class Transform;

// TransformType bits of a scale: 0 no scale.
enum TransformType : uint8_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
};

// TransformChangeMask bits: the int parameter of "OnTransformChanged".
enum TransformChangeMask : uint32_t
{
    kPositionChanged = 0x01,
    kRotationChanged = 0x02,
    kScaleChanged = 0x08,
    kPositionRotationChanged = 0x03,
    kTRSChanged = 0x0B,
    kParentChanged = 0x20,
    kSetupAfterLoad = 0x40,
    kSiblingOrderChanged = 0x80,
    kChangedByAncestor = 0x100,
};

// Options of Transform::SetParent.
enum SetParentOption : uint32_t
{
    // The world position, rotation and (as far as the diagonal allows) scale stay.
    kWorldPositionStays = 1,
    // The local values stay, so the world pose follows the new parent.
    kLocalPositionStays = 2,
};

// What the transform code needs of the runtime scene manager: the scene a root joins and the
// joining itself. Installed by the scene manager, faked by tests; null until then, and then roots
// join no list. Leaving a list needs no manager (the node unlinks itself). Main thread.
class ISceneRootLists
{
public:
    virtual ~ISceneRootLists() = default;
    // The active scene, or null when there is none.
    virtual SceneRecord* GetActiveScene() = 0;
    // The top of the stack of scenes being loaded, or null when none is.
    virtual SceneRecord* GetLoadingScene() = 0;
    // Links the root into the scene's list and records the scene; nothing when already linked.
    virtual void AddRootTransform(SceneRecord& scene, Transform& root) = 0;
    // The scene's own manager of a per-scene slot of the manager table (23 to 26), for the
    // managers that carry state from one scene's instance to another's; null when it has none.
    virtual Object* GetSceneManager(SceneRecord& /*scene*/, int /*slot*/) { return nullptr; }
};
ISceneRootLists* GetSceneRootLists();
void SetSceneRootLists(ISceneRootLists* lists);

// The absolute path lookup: the first path component names an active game object (tagged ones
// first), the rest is looked up below it through only active children. A leading "/" admits only
// roots. Null when nothing matches.
Transform* FindGameObjectTransformByPath(const char* path);

// Every game object's place in space and in the scene hierarchy: a local position, rotation and
// scale relative to the parent, the ordered children, a cached local-to-world matrix and the
// change notification to the components of its game object. Parent and children are plain
// pointers that are never owned. Main thread only: even the world-matrix getters write the cache.
class Transform : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(Transform, Component, 4)

public:
    using TransformList = dynamic_array<Transform*>;

    // Links a root transform into its scene's list of roots.
    struct RootListNode
    {
        RootListNode* next = nullptr;
        RootListNode* previous = nullptr;
        Transform* owner = nullptr;

        bool IsLinked() const { return next != nullptr; }
    };

    explicit Transform(MemoryLabel label);
    ~Transform() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    uint32_t GetMessageInterestBits() const override;
    void OnGameObjectChanged(uint32_t supportedMessages) override;

    // Copies rotation, position, scale and local type; no notification.
    void CopyLocalValues(const Transform& other);

    // --- Local values ---
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order);
    Vector3f GetLocalEulerAngles(RotationOrder order) const;
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void RotateAround(const Vector3f& worldAxis, float angle);

    // --- World values ---
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    // Returns the combined world TransformType.
    uint8_t GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationNoNormalize(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationNoNotify(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionNoNotify(const Vector3f& position);
    void SetRotationNoNotify(const Quaternionf& rotation);
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScaleMatrix() const;
    Vector3f GetLossyScale() const;

    // --- Matrices ---
    // Fills the world matrix, rebuilding only the invalid part of the chain; returns its type.
    uint8_t GetCachedWorldMatrix(Matrix4x4f& out) const;
    Matrix4x4f GetLocalToWorldMatrix() const
    {
        Matrix4x4f m;
        GetCachedWorldMatrix(m);
        return m;
    }
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    uint8_t GetWorldScaleAndShearMatrix(Matrix4x4f& out) const;
    // Fills out with T*R or T*R*S and returns the local type.
    uint8_t GetLocalTRSMatrix(Matrix4x4f& out) const;

    // --- Notification ---
    void SendTransformChanged(uint32_t mask);
    void InvalidateHierarchy();
    void SendMessageToHierarchy(const MessageDescriptor& message, MessagePayload& data);
    void SetLocalPositionSilently(const Vector3f& position);
    void SetLocalRotationSilently(const Quaternionf& rotation);
    void SetLocalScaleSilently(const Vector3f& scale);
    void FlushPendingChanges();

    // Recomputes m_LocalTransformType from m_LocalScale.
    void UpdateTransformType();
    uint8_t GetLocalTransformType() const { return m_LocalTransformType; }
    uint8_t GetPendingChangeMask() const { return m_PendingChangeMask; }
    // Raises pending change bits without sending (repairs and merges).
    void RaisePendingChanges(uint8_t mask) { m_PendingChangeMask |= mask; }
    bool GetSendTransformChangedMessages() const { return m_SendTransformChangedMessages != 0; }
    void SetSendTransformChangedMessages(bool send) { m_SendTransformChangedMessages = send ? 1 : 0; }
    bool IsCachedMatrixValid() const { return m_CachedMatrixValid != 0; }

    // --- Hierarchy ---
    // Moves the transform under newParent (null: make it a root) at the end of its children.
    // False, with nothing changed, when newParent is this transform or one of its descendants,
    // when either game object is being destroyed, or (logged) when either parent's game object is
    // being activated or deactivated. options: SetParentOption.
    bool SetParent(Transform* newParent, uint32_t options = kWorldPositionStays);
    // The destroy path's detach: takes the transform out of its parent's children but keeps
    // m_Father, since the transform is about to go.
    void RemoveFromParent(bool notify);
    // Moves the transform within its parent's children; indices past the end, and every negative
    // one, mean the last place.
    void SetSiblingIndex(int index, bool notify = true);
    void SetAsFirstSibling() { SetSiblingIndex(0, true); }
    void SetAsLastSibling() { SetSiblingIndex(-1, true); }
    // 0 for a root; the child count when the parent does not list it.
    int GetSiblingIndex() const;
    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    TransformList& GetChildrenInternal() { return m_Children; }
    const TransformList& GetChildrenInternal() const { return m_Children; }
    // Raw link for loading, duplication and repairs: no list change, no messages.
    void SetParentInternal(Transform* parent);
    Transform* GetRoot();
    // True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform& other) const;
    // The number of ancestors.
    int GetDepth() const;
    // A path of child names joined by "/", relative to this transform; ".." is the parent and a
    // leading "/" makes the path absolute. With onlyActive, children on the first level whose game
    // object is not active in the hierarchy are skipped. Null when nothing matches.
    Transform* Find(const char* path, bool onlyActive);
    // The names below ancestor down to this transform, joined by "/"; "" for ancestor itself.
    core::string CalculateTransformPath(const Transform* ancestor) const;
    // List maintenance for replacing the transform component of a game object: no messages.
    void RemoveChild(Transform* child);
    int IndexOfChild(const Transform* child) const;
    // "OnBeforeTransformParentChanged" to the game objects of the subtree, pre-order.
    void SendBeforeParentChangedToHierarchy();
    RootListNode& GetRootListNode() { return m_RootNode; }
    SceneRecord* GetScene() const { return m_Scene; }
    void SetScene(SceneRecord* scene) { m_Scene = scene; }

    // The TransformType of a scale, with the tolerance 1e-4.
    static uint8_t ComputeTransformType(const Vector3f& scale);

protected:
    // What a RectTransform keeps across a keep-world re-parent.
    struct KeptRect
    {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        Vector3f worldPosition;
    };
    // Called by SetParent for a RectTransform (exact class 224) around a keep-world re-parent;
    // a plain transform keeps nothing.
    virtual void RememberRect(KeptRect& kept) { (void)kept; }
    virtual void RestoreRect(const KeptRect& kept) { (void)kept; }

    // Local scale that keeps the remembered world rotation-and-scale matrix as far as its diagonal
    // allows under the current parent and rotation.
    void SetWorldScaleKeepingMatrix(const Matrix3x3f& worldRotationAndScale);
    // Unlinks a root from its scene's list.
    void LeaveSceneRootList();
    // Links a parentless, non-persistent transform into the scene's list (no effect without a
    // scene manager or a scene).
    void JoinSceneRootList(SceneRecord* scene);
    // A loaded parent chain that runs into a cycle is cut where the chain enters the cycle, so
    // that every walk towards the root ends.
    void BreakAncestorCycle();

    // The longest invalid chain GetCachedWorldMatrix rebuilds from its stack buffer; above it the
    // rest of the chain is folded into one uncached product.
    static constexpr int kMaxCachedPathLength = 31;

    // Fills only this transform's cache from the nearest valid ancestor cache (or the root); the
    // ancestors in between stay invalid.
    void ComputeWorldMatrixUncached() const;
    // Makes the odd-negative bit the parity over this transform and its ancestors, and drops the
    // uniform bit under a non-uniform one.
    uint8_t CombineTransformType(uint8_t type) const;

    // SendTransformChanged for one transform of a spreading change. activityCovered: a refresh of
    // the activity higher up in this spread went over the whole subtree at the activity inputs'
    // version coveredVersion (GameObject::GetActivityInputsVersion); while the version stands
    // there, a refresh here would change nothing and is left out.
    void SpreadTransformChanged(uint32_t mask, bool activityCovered, uint32_t coveredVersion);

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    uint8_t m_SendTransformChangedMessages = 0;
    mutable Matrix4x4f m_CachedLocalToWorld;
    mutable uint8_t m_CachedWorldTransformType = 0;
    mutable uint8_t m_CachedMatrixValid = 0;
    uint8_t m_PendingChangeMask = kTRSChanged;
    uint8_t m_LocalTransformType = kNoScaleTransform;
    TransformList m_Children;
    Transform* m_Father = nullptr;
    RootListNode m_RootNode;
    SceneRecord* m_Scene = nullptr;
};
