#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// MirelEngine.TrackedNativeReference: the base of script handles on native entries that the engine
// owns and may delete (animation states). The engine clears the pointer when the entry goes, so a
// handle is null exactly when its pointer is. Main thread.
namespace MirelEngine
{

class TrackedNativeReference : public System::Object
{
    MIREL_CLASS(TrackedNativeReference, System::Object, "MirelEngine", "TrackedNativeReference")

    // Two null references are equal; a null one equals a handle whose pointer is null; two handles
    // are equal when they hold the same entry.
    static bool Compare(const TrackedNativeReference* a, const TrackedNativeReference* b)
    {
        const void* left = a != nullptr ? a->m_Ptr.value : nullptr;
        const void* right = b != nullptr ? b->m_Ptr.value : nullptr;
        return left == right;
    }
    // Anything that is not a handle of this kind counts as null.
    bool Equals(System::Object* other) override;
    // The pointer's hash, as the class library hashes a pointer-sized integer.
    int32_t GetHashCode() override
    {
        const auto bits = uint64_t(reinterpret_cast<uintptr_t>(m_Ptr.value));
        return int32_t(uint32_t(bits) ^ uint32_t(bits >> 32));
    }
    void* GetNativePointer() const { return m_Ptr.value; }

    // Travels to native code as this pointer alone.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);
};

inline bool TrackedNativeReferenceEquals(Ref<TrackedNativeReference> a, Ref<TrackedNativeReference> b)
{
    return TrackedNativeReference::Compare(a.Get(), b.Get());
}
inline bool TrackedNativeReferenceNotEquals(Ref<TrackedNativeReference> a, Ref<TrackedNativeReference> b)
{
    return !TrackedNativeReferenceEquals(a, b);
}
// The conversion of a handle to bool: it still reaches its entry.
inline bool TrackedNativeReferenceIsAlive(Ref<TrackedNativeReference> reference)
{
    return !TrackedNativeReferenceEquals(reference, nullptr);
}

inline bool TrackedNativeReference::Equals(System::Object* other)
{
    return Compare(this, dynamic_cast<const TrackedNativeReference*>(other));
}

} // namespace MirelEngine
