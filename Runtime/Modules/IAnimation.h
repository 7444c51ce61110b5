#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The animation module's interface: curve bindings, bound properties, skinning jobs and state records.

class Component;
struct JobFence;
class Matrix4x4f;
class Object;
class SharedMeshData;

class IAnimationBinding;

// What a clip's runtime curve drives, as ids instead of texts: the CRC-32 of the object path below
// the animated root (0 for the root) and of the property path (for a transform 1 position, 2
// rotation, 3 scale, 4 Euler rotation; for an animator muscle curve the human property index), the
// script asset of a script component, the component's class, the custom binding that serves the
// property (0 none, 8 animator muscle, 20 to 25 a registered binding) and whether the curve
// animates an object reference. Plain data, stored 24 bytes wide.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    int32_t script = 0;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
};

// A binding resolved to a live target. The bind type says how the value is reached: 0 unbound, 5 a
// float field and 6 a bool byte at target, 7 the game object's active flag, 9 an object-reference
// field of a script, 20 to 25 the custom binding, which keeps what it needs in attribute (a
// property id, a channel or slot index) and may use target for itself.
struct BoundProperty
{
    void* target = nullptr;
    int32_t bindType = 0;
    IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;
    uint32_t attribute = 0;
};

// Value types of bindings.
constexpr int32_t kBindingValueTypeBoolean = 100001;
constexpr int32_t kBindingValueTypeFloat = 100002;

// One kind of animatable property that is not a plain stored float, read and written by the
// animation system through these operations in this slot order. Stateless; registered once per
// class id and binding index. Main thread.
class IAnimationBinding
{
public:
    virtual float GetFloatValue(const BoundProperty& bound) const = 0;
    virtual void SetFloatValue(const BoundProperty& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const = 0;
    virtual int32_t GetPPtrValue(const BoundProperty& bound) const = 0;
    // True when the binding animates the attribute; the binding out is the binding's to fill.
    virtual bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const = 0;
    // Binds a generated binding to its target: fills the bound record's attribute (a binding may
    // rewrite the generated one) and answers the value type, a class id for object references,
    // kBindingValueTypeBoolean or kBindingValueTypeFloat.
    virtual int32_t BindValue(Object& target, const GenericBinding& binding, BoundProperty& outBound) const = 0;
    // The animatable properties of a target and the stored name of a binding: none by default.
    virtual size_t GetAnimatablePropertyCount(const Object* target) const
    {
        (void)target;
        return 0;
    }
    virtual const char* GetSerializedPropertyName(const GenericBinding& binding) const
    {
        (void)binding;
        return nullptr;
    }
    // A stored-field path of the object as a curve attribute, and back; empty when not served.
    virtual std::string SerializedPropertyPathToCurveAttribute(const Object& object, const char* path) const
    {
        (void)object;
        (void)path;
        return {};
    }
    virtual std::string CurveAttributeToSerializedPath(const GenericBinding& binding) const
    {
        (void)binding;
        return {};
    }

protected:
    ~IAnimationBinding() = default;
};

// One skinned renderer's matrices from an animator's current pose: for each of count skeleton
// nodes, with mesh data its bind pose applied and the result relative to the root node (skin
// matrices), or without mesh data the node's world matrix (world space set).
struct SkinMatrixJobData
{
    Component* animator = nullptr;
    const uint16_t* skeletonIndices = nullptr;
    uint16_t rootIndex = 0;
    int32_t count = 0;
    const SharedMeshData* meshData = nullptr;
    bool worldSpace = false;
    Matrix4x4f* outMatrices = nullptr;
};

// What other modules ask of the animation module through its slot (GetAnimationModule). Main
// thread. Registering a custom binding is RegisterBinding, and mapping a skinned renderer's bones
// to an animator's skeleton is BindSkeleton: one slot each.
class IAnimation
{
public:
    // Stores the binding at that index for the class id; the module does not own it.
    virtual void RegisterBinding(int32_t classID, int32_t bindingIndex, IAnimationBinding* binding) = 0;
    // Finds the skeleton node of each bone name hash in the animator's skeleton; false (the
    // indices out undefined) when the animator has no skeleton or one hash names no node.
    virtual bool BindSkeleton(Component& animator, const uint32_t* nameHashes, size_t count, uint16_t* outIndices)
    {
        (void)animator;
        (void)nameHashes;
        (void)count;
        (void)outIndices;
        return false;
    }
    // Writes the job's count matrices from the animator's pose; false when no matrices are served
    // (identity matrices and an error are what an animator without a pose gives).
    virtual bool ComputeSkinMatrices(const SkinMatrixJobData& job)
    {
        (void)job;
        return false;
    }
    // The address of the animator's fixed member that skinning reads through; null for anything
    // that is not an animator.
    virtual void* GetAnimatorMember(Component& animator)
    {
        (void)animator;
        return nullptr;
    }
    // The fence of the animator's last scheduled jobs, which work reading its pose depends on;
    // null for anything that is not an animator.
    virtual JobFence* GetAnimatorJobFence(Component& animator)
    {
        (void)animator;
        return nullptr;
    }
    // Called once before the module is unpublished at shut-down.
    virtual void Shutdown() {}

protected:
    ~IAnimation() = default;
};

class Animation;

// One legacy animation state as the network synchronisation reads and writes it; the caller
// stores each record itself.
struct AnimationStateNetworkRecord
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f;
};

// How the legacy network views read and write the states of a legacy Animation component, by
// their index in its (sorted) state list. Published by the Animation class's set-up
// (GetAnimationStateNetworkProvider). Main thread.
class IAnimationStateNetworkProvider
{
public:
    // Builds the states first, then their number.
    virtual int32_t GetStateCount(Animation& animation) = 0;
    // Records past the number of states are left alone.
    virtual void WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count) = 0;
    virtual void ReadStates(Animation& animation, const AnimationStateNetworkRecord* records, int32_t count) = 0;

protected:
    ~IAnimationStateNetworkProvider() = default;
};
