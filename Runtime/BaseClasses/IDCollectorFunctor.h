#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"

#include <cstdint>
#include <set>

// The set of instance ids a reference walk has collected; owned by the caller.
using InstanceIDSet = std::set<InstanceID>;

// The remap functor that collects every object reachable through followed references (meta flag
// kFollowReferenceMetaFlag) into the caller's set. Each object is walked once, so cycles end;
// references that resolve to nothing are skipped. Never rewrites a reference. Main thread: it
// dereferences, which may load objects.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(InstanceIDSet& collected) : m_Collected(&collected) {}

    InstanceID VisitInstanceID(InstanceID instanceID, uint32_t metaFlags) override;

private:
    InstanceIDSet* m_Collected;
    // Objects collected but not yet walked. The walk drains them in the outermost visit instead of
    // recursing once per reference, so a long chain of objects cannot exhaust the stack.
    dynamic_array<InstanceID> m_Pending;
    bool m_Walking = false;
};

// Adds the object and every object reachable from it through followed references to the set.
void CollectReferencedObjects(Object& object, InstanceIDSet& collected);
