#pragma once

#include <cstddef>
#include <cstdint>

class Component;
class Matrix4x4f;
class Object;
class SharedMeshData;

// A property an animation curve is bound to; the animation system fills it, a binding reads the
// target object from it.
struct BoundCurve
{
    Object* targetObject = nullptr;
    uint32_t attribute = 0;
};

// What a binding generates for a stored curve.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    int32_t classID = 0;
    int32_t customType = 0;
    bool isPPtrCurve = false;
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
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurve& bound) const = 0;
    // True when the binding animates the attribute; the binding out is the binding's to fill.
    virtual bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const = 0;
    // Binds a generated binding to its target: fills the bound record's attribute (a binding may
    // rewrite the generated one) and answers the value type, a class id for object references,
    // kBindingValueTypeBoolean or kBindingValueTypeFloat.
    virtual int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& outBound) const = 0;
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
// thread.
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
    // Writes the job's count matrices from the animator's pose; false when it has none.
    virtual bool ComputeSkinMatrices(const SkinMatrixJobData& job)
    {
        (void)job;
        return false;
    }

protected:
    ~IAnimation() = default;
};
