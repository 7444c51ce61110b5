#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// The objects of one load, instantiation or activation, waiting for their main-thread set-up.
// Objects are kept in ten buckets chosen by class, and the buckets are always set up from 0 to 9:
// managers first, then terrain data, assets, canvases, rect transforms, rigid bodies, 2D
// colliders, game objects with their other components, animators and script components last.
// Owned by whoever runs the pass; main thread.
class InitializeAfterLoadQueue
{
public:
    static constexpr int kBucketCount = 10;

    struct Item
    {
        Object* object;
        InstanceID instanceID;
        ClassID classID;
    };

    explicit InitializeAfterLoadQueue(MemoryLabel label);

    // The bucket an object of the class goes to.
    static int GetBucketForClass(ClassID classID);

    void Add(Object& object);
    // Reserves room in every bucket.
    void Reserve(size_t count);
    // Under the object mutex, enters every queued object into the id map with its class bits.
    void RegisterAllObjects();
    // Bucket by bucket, each sorted by ascending id (load order for persistent ids): the set-up of a
    // load's integration pass, each bucket's repairs (CheckConsistency) before its set-up.
    void InitializeInIDOrder(int awakeMode);
    // Bucket by bucket: CheckConsistency first when asked, then InitializeAfterLoad with the mode.
    // Objects destroyed meanwhile (by an earlier object's set-up) are skipped.
    void InitializeInExecutionOrder(int awakeMode, bool checkConsistency);

    size_t GetBucketSize(int bucket) const { return m_Buckets[bucket].size(); }
    const dynamic_array<Item>& GetBucket(int bucket) const { return m_Buckets[bucket]; }

private:
    dynamic_array<Item> m_Buckets[kBucketCount];
};
