#pragma once

// What both bundles share inside: reference counting, the thread's autorelease pools, the error
// object and the descriptor classes. Included by the bundles' own sources only.
#include "Platform/Metal/MetalBundle.h"

#include <atomic>
#include <string>

namespace MirelMetal
{
void AutoreleasePoolAdd(NSObject* object);
// Objects of this bundle alive now.
int64_t LiveObjectCount();
void CountLiveObject(int delta);
void* AutoreleasePoolPushImpl();
void AutoreleasePoolPopImpl(void* token);

// An interface made concrete with an atomic reference count starting at one.
template <class Interface> class Counted : public Interface
{
public:
    Counted() { CountLiveObject(1); }
    ~Counted() override { CountLiveObject(-1); }
    NSObject* retain() override
    {
        m_Count.fetch_add(1, std::memory_order_relaxed);
        return this;
    }
    void release() override
    {
        if (m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    NSObject* autorelease() override
    {
        AutoreleasePoolAdd(this);
        return this;
    }
    NSUInteger retainCount() const override { return m_Count.load(std::memory_order_relaxed); }
    bool respondsToSelector(std::string_view) const override { return true; }

private:
    std::atomic<uint32_t> m_Count{1};
};

class LayerError final : public Counted<NSError>
{
public:
    LayerError(NSInteger code, std::string description, std::string reason)
        : m_Code(code), m_Description(std::move(description)), m_Reason(std::move(reason))
    {
    }
    NSInteger code() const override { return m_Code; }
    std::string localizedDescription() const override { return m_Description; }
    std::string localizedFailureReason() const override { return m_Reason; }

private:
    NSInteger m_Code;
    std::string m_Description;
    std::string m_Reason;
};

// Sets *error (when asked for) to a new autoreleased error.
void ReportError(NSError** error, NSInteger code, std::string description, std::string reason);

// The 14 descriptor classes and CAMetalLayer; null for other names.
const MetalClass* BundleClassNamed(std::string_view name);
} // namespace MirelMetal
