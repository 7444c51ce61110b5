#pragma once

#include <cstdint>

// The intrusive node of the lock-free containers: any record whose first field is the link.
// Records are recycled through pools and never returned to the heap while a container that has
// seen them lives, because a competing thread may still read a node's link just before its
// compare-and-swap fails. For the same reason the link (and a queue node's payload) is read and
// written with atomic accesses: the stale reads are harmless, but they must not be data races.
// The link is stored with release and loaded with acquire, because a stale reader may follow it
// to a node that its owner has only just made (a fresh record linked into a private chain or onto
// a pool): whatever the linking thread saw of that node, its initialisation included, is then
// seen by the follower too. On x86-64 these are the plain moves the relaxed accesses were. Owners
// of a node use GetNodeNext and SetNodeNext for the link.
struct AtomicNode
{
    AtomicNode* next;
};

// A node of LockFreeQueue: the link and three payload words. Dequeue moves the payload from node
// to node, so read and write it with GetPayload and SetPayload.
struct AtomicQueueNode : AtomicNode
{
    uint64_t payload[3];

    uint64_t GetPayload(int index) const { return __atomic_load_n(&payload[index], __ATOMIC_RELAXED); }
    void SetPayload(int index, uint64_t value) { __atomic_store_n(&payload[index], value, __ATOMIC_RELAXED); }
};

inline AtomicNode* GetNodeNext(const AtomicNode* node)
{
    return __atomic_load_n(&node->next, __ATOMIC_ACQUIRE);
}

// Links a private chain; returns the previous link.
inline AtomicNode* SetNodeNext(AtomicNode* node, AtomicNode* next)
{
    AtomicNode* previous = __atomic_load_n(&node->next, __ATOMIC_RELAXED);
    __atomic_store_n(&node->next, next, __ATOMIC_RELEASE);
    return previous;
}
