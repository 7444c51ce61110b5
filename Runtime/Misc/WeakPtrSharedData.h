#pragma once

#include "Runtime/Core/Threads/ThreadSharedObject.h"

// The reference-counted block behind the engine's weak pointers. The target's owner creates the
// block, keeps one reference and stores the target in it; when the target dies the owner clears
// that pointer and releases its reference. Every weak pointer holds a reference of its own and
// reads the target through the block, so it sees null from then on instead of a dangling pointer.
class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(MemoryLabel label);

protected:
    ~WeakPtrSharedData() override;
};

// The block of one target type.
template <class T>
class TypedWeakPtrSharedData : public WeakPtrSharedData
{
public:
    TypedWeakPtrSharedData(MemoryLabel label, T* target) : WeakPtrSharedData(label), m_Target(target) {}

    T* GetTarget() const { return m_Target; }
    // The owner's call when the target is destroyed.
    void ClearTarget() { m_Target = nullptr; }

private:
    T* m_Target;
};
