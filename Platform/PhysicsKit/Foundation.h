#pragma once

#include "Platform/PhysicsKit/PhysicsKitTypes.h"

#include <cstddef>
#include <cstdint>

// The kit's foundation: the host's allocator and error callback, which every other kit object
// uses. One foundation exists at a time; it must outlive every physics object made from it.
//
//   PhysicsKit::Foundation* foundation = PhysicsKit::CreateFoundation(PhysicsKit::kVersion, allocator, errors);
//   foundation->setErrorLevel(~(PhysicsKit::kDebugWarning | PhysicsKit::kPerformanceWarning));
//   PhysicsKit::Physics* physics = PhysicsKit::CreatePhysics(PhysicsKit::kVersion, *foundation, {});
//   ...
//   physics->release();
//   foundation->release();
namespace PhysicsKit
{

// Where all of the kit's memory comes from. Called from any thread that the kit runs on; the
// memory must be aligned to 16 bytes.
class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() = default;
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* pointer) = 0;
};

// Where the kit's messages go. Called on the thread that met the condition.
class ErrorCallback
{
public:
    virtual ~ErrorCallback() = default;
    virtual void reportError(ErrorCode code, const char* message, const char* file, int line) = 0;
};

class Foundation
{
public:
    // Codes outside the mask are dropped before they reach the error callback.
    void setErrorLevel(uint32_t mask);
    uint32_t getErrorLevel() const;
    AllocatorCallback& getAllocator() const;
    ErrorCallback& getErrorCallback() const;
    void release();

protected:
    Foundation() = default;
    ~Foundation() = default;
};

// Null when the version is not the kit's or a foundation already exists.
Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errorCallback);
// The foundation that exists, or null.
Foundation* GetFoundation();

} // namespace PhysicsKit
