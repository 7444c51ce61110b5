/*
 * Keeps the one foundation of the process and routes memory and messages through the host's
 * callbacks. CreateFoundation also installs allocation hooks in Bullet, so Bullet's memory comes
 * from the same allocator as the kit's own objects. The hooks, Allocate and Free all reach the
 * allocator through s_Foundation, so they work only between CreateFoundation and release.
 */
#include "Platform/PhysicsKit/Foundation.h"

#include "Platform/PhysicsKit/KitInternal.h"

#include <cstdarg>
#include <cstdio>

namespace PhysicsKit
{
namespace
{
// Keeps references to the callbacks, not copies, so the host's objects must outlive it. The mask
// is atomic because messages may be reported on several threads while it is changed.
class FoundationImpl final : public Foundation
{
public:
    FoundationImpl(AllocatorCallback& allocator, ErrorCallback& errors) : allocator(allocator), errors(errors) {}
    AllocatorCallback& allocator;
    ErrorCallback& errors;
    std::atomic<uint32_t> errorMask{0xffffffffu};
};

FoundationImpl* s_Foundation = nullptr;

// Bullet asks for 16 bytes of alignment everywhere, which the host's allocator guarantees.
void* BulletAllocate(size_t size, int alignment)
{
    if (alignment > 16)
        s_Foundation->errors.reportError(kInternalError, "Allocation with an alignment above 16 bytes.", __FILE__, __LINE__);
    return s_Foundation->allocator.allocate(size, "Bullet", __FILE__, __LINE__);
}

void BulletFree(void* pointer)
{
    if (pointer != nullptr)
        s_Foundation->allocator.deallocate(pointer);
}

void* BulletAllocateUnaligned(size_t size)
{
    return s_Foundation->allocator.allocate(size, "Bullet", __FILE__, __LINE__);
}
} // namespace

namespace detail
{
// Drops the message if there is no foundation or the mask leaves out its code, before any
// formatting is done. Text beyond 511 characters is cut off.
void Report(ErrorCode code, const char* file, int line, const char* format, ...)
{
    if (s_Foundation == nullptr || (s_Foundation->errorMask.load(std::memory_order_relaxed) & uint32_t(code)) == 0)
        return;
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    s_Foundation->errors.reportError(code, message, file, line);
}

void* Allocate(size_t size, const char* typeName)
{
    return s_Foundation->allocator.allocate(size, typeName, __FILE__, __LINE__);
}

void Free(void* pointer)
{
    s_Foundation->allocator.deallocate(pointer);
}

bool IsValidPose(const Transform& pose)
{
    if (!IsFinite(pose.p) || !IsFinite(pose.q))
        return false;
    const float lengthSquared = pose.q.x * pose.q.x + pose.q.y * pose.q.y + pose.q.z * pose.q.z + pose.q.w * pose.q.w;
    return std::fabs(lengthSquared - 1.0f) < 1e-3f;
}
} // namespace detail

void Foundation::setErrorLevel(uint32_t mask)
{
    static_cast<FoundationImpl*>(this)->errorMask.store(mask, std::memory_order_relaxed);
}

uint32_t Foundation::getErrorLevel() const
{
    return static_cast<const FoundationImpl*>(this)->errorMask.load(std::memory_order_relaxed);
}

AllocatorCallback& Foundation::getAllocator() const
{
    return static_cast<const FoundationImpl*>(this)->allocator;
}

ErrorCallback& Foundation::getErrorCallback() const
{
    return static_cast<const FoundationImpl*>(this)->errors;
}

void Foundation::release()
{
    FoundationImpl* self = static_cast<FoundationImpl*>(this);
    // Null restores Bullet's default functions. Whatever Bullet allocated through the hooks must
    // be freed before this, or it would go back to the wrong allocator.
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    btAlignedAllocSetCustom(nullptr, nullptr);
    // Taken out first, since the reference is a member of the object about to be destroyed.
    AllocatorCallback& allocator = self->allocator;
    self->~FoundationImpl();
    allocator.deallocate(self);
    s_Foundation = nullptr;
}

Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errorCallback)
{
    if (version != kVersion)
    {
        // Goes straight to the caller's callback, because Report says nothing without a
        // foundation.
        errorCallback.reportError(kInvalidParameter, "Wrong version: physics kit version is 0x03030100.", __FILE__,
                                  __LINE__);
        return nullptr;
    }
    if (s_Foundation != nullptr)
    {
        errorCallback.reportError(kInvalidOperation, "Foundation object exists already. Only one instance per process can be created.",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    void* memory = allocator.allocate(sizeof(FoundationImpl), "Foundation", __FILE__, __LINE__);
    s_Foundation = new (memory) FoundationImpl(allocator, errorCallback);
    // All of Bullet's memory goes through the host's allocator from here on. Bullet allocates
    // with 16-byte alignment, which the host's allocator guarantees.
    btAlignedAllocSetCustom(&BulletAllocateUnaligned, &BulletFree);
    btAlignedAllocSetCustomAligned(&BulletAllocate, &BulletFree);
    return s_Foundation;
}

Foundation* GetFoundation()
{
    return s_Foundation;
}

} // namespace PhysicsKit
