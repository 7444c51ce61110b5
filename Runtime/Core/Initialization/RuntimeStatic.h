#pragma once

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdint>
#include <new>

// When a runtime static creates its object. Every mode destroys it in the clean-up pass of the
// registry the static is registered with.
enum RuntimeStaticMode : int32_t
{
    // At once, in the static's constructor.
    kRuntimeStaticCreateNow = 0,
    // In the runtime initialize pass, unless it exists already.
    kRuntimeStaticCreateOnInitialize = 1,
    // Nothing ahead: the accessor creates it on first use.
    kRuntimeStaticCreateOnFirstUse = 2,
};

// The descriptor part of a runtime static, shared by every object type.
class RuntimeStaticBase
{
public:
    // Names are kept in 32 bytes: at most 31 characters, longer ones are cut.
    static constexpr int kNameSize = 32;

    RuntimeStaticBase(const RuntimeStaticBase&) = delete;
    RuntimeStaticBase& operator=(const RuntimeStaticBase&) = delete;

    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    int GetAlignment() const { return m_Alignment; }
    bool IsCreated() const { return m_Object != nullptr; }

protected:
    RuntimeStaticBase(MemoryLabel label, int alignment, const char* areaName, const char* objectName);
    ~RuntimeStaticBase() = default;

    // Memory for the object under the descriptor's label and alignment. Out of memory is fatal.
    void* AllocateObject(size_t size) const;
    void FreeObject(void* object) const { FreeWithLabel(object, m_Label); }

    void* m_Object = nullptr;
    MemoryLabel m_Label;
    int32_t m_Alignment;
    char m_AreaName[kNameSize];
    char m_ObjectName[kNameSize];
};

// A global object created and destroyed through the runtime callbacks instead of by static
// construction, so that it lives under its own memory label and after the memory manager is up.
// Declared at namespace scope. Constructing it registers nothing: its module's registration
// function calls Register, and the static must outlive the clean-up pass (its own destructor leaves
// the object alone). The passes, and the first use of an on-first-use static, belong to the main
// thread.
template <class T>
class RuntimeStatic : public RuntimeStaticBase
{
public:
    static constexpr int kDefaultAlignment = alignof(T) > kDefaultMemoryAlignment ? int(alignof(T))
                                                                                     : kDefaultMemoryAlignment;

    RuntimeStatic(MemoryLabel label, const char* areaName, const char* objectName, RuntimeStaticMode mode,
                  int alignment = kDefaultAlignment)
        : RuntimeStaticBase(label, alignment, areaName, objectName), m_Mode(mode)
    {
        if (mode == kRuntimeStaticCreateNow)
            Create();
    }

    // Enters the static in the registry with the order: created in the initialize pass when its
    // mode says so, destroyed in the clean-up pass whatever its mode. Once per registry.
    void Register(RuntimeCallbackRegistry& registry, int order)
    {
        const RuntimeCallbackRegistry::Callback initialize =
            m_Mode == kRuntimeStaticCreateOnInitialize ? &InitializeCallback : nullptr;
        MIREL_ASSERT(!registry.Contains(initialize, &CleanupCallback, this));
        registry.Register(initialize, &CleanupCallback, order, this);
    }

    // Null until created, and again after the clean-up pass; an on-first-use static creates its
    // object here.
    T* Get()
    {
        if (m_Object == nullptr && m_Mode == kRuntimeStaticCreateOnFirstUse)
            Create();
        return static_cast<T*>(m_Object);
    }
    T* operator->() { return Get(); }
    T& operator*()
    {
        T* object = Get();
        MIREL_ASSERT(object != nullptr);
        return *object;
    }

    // Creates the object unless it exists.
    void Create()
    {
        if (m_Object != nullptr)
            return;
        // A constructor that throws leaves the slot as it was and its memory freed.
        void* memory = AllocateObject(sizeof(T));
        try
        {
            m_Object = new (memory) T();
        }
        catch (...)
        {
            FreeObject(memory);
            throw;
        }
    }

    // Destroys the object when it exists.
    void Destroy()
    {
        T* object = static_cast<T*>(m_Object);
        if (object == nullptr)
            return;
        m_Object = nullptr;
        object->~T();
        FreeObject(object);
    }

private:
    static void InitializeCallback(void* self) { static_cast<RuntimeStatic*>(self)->Create(); }
    static void CleanupCallback(void* self) { static_cast<RuntimeStatic*>(self)->Destroy(); }

    RuntimeStaticMode m_Mode;
};
