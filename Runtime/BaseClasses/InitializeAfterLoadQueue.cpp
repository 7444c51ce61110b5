#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <algorithm>

namespace
{
constexpr ClassID kGameObjectClassID = 1;
constexpr ClassID kComponentClassID = 2;
constexpr ClassID kGameManagerClassID = 9;
constexpr ClassID kRigidbody2DClassID = 50;
constexpr ClassID kCollider2DClassID = 53;
constexpr ClassID kRigidbodyClassID = 54;
constexpr ClassID kAnimatorClassID = 95;
constexpr ClassID kMonoBehaviourClassID = 114;
constexpr ClassID kTerrainDataClassID = 156;
constexpr ClassID kCanvasClassID = 223;
constexpr ClassID kRectTransformClassID = 224;

constexpr int kScriptBucket = 9;

// The script execution order of a queued object. No script classes are loaded by this engine
// yet, so every behaviour runs at the default order.
int GetExecutionOrder(const InitializeAfterLoadQueue::Item&)
{
    return 0;
}
}

InitializeAfterLoadQueue::InitializeAfterLoadQueue(MemoryLabel label)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.set_memory_label(label);
}

int InitializeAfterLoadQueue::GetBucketForClass(ClassID classID)
{
    if (classID == kAnimatorClassID)
        return 8;
    if (classID == kMonoBehaviourClassID)
        return kScriptBucket;
    if (classID == kTerrainDataClassID)
        return 1;
    if (classID == kRigidbody2DClassID || classID == kRigidbodyClassID)
        return 5;
    if (IsDerivedFrom(classID, kCollider2DClassID))
        return 6;
    if (classID == kGameObjectClassID)
        return 7;
    if (classID == kCanvasClassID)
        return 3;
    if (classID == kRectTransformClassID)
        return 4;
    if (IsDerivedFrom(classID, kComponentClassID))
        return 7;
    if (IsDerivedFrom(classID, kGameManagerClassID))
        return 0;
    return 2;
}

void InitializeAfterLoadQueue::Add(Object& object)
{
    const ClassID classID = object.GetClassID();
    m_Buckets[GetBucketForClass(classID)].push_back(Item{&object, object.GetInstanceID(), classID});
}

void InitializeAfterLoadQueue::Reserve(size_t count)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.reserve(count);
}

void InitializeAfterLoadQueue::RegisterAllObjects()
{
    Mutex::AutoLock lock(GetObjectMutex());
    for (dynamic_array<Item>& bucket : m_Buckets)
    {
        for (Item& item : bucket)
            Object::SetClassBitsAndRegister(*item.object);
    }
}

namespace
{
// Each object is looked up again before every call: one object's set-up may destroy another
// queued one.
void SetUpBucket(const dynamic_array<InitializeAfterLoadQueue::Item>& bucket, int awakeMode, bool checkConsistency)
{
    if (checkConsistency)
    {
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            if (Object* object = FindObjectInInstanceIDMap(bucket[i].instanceID))
                object->CheckConsistency();
        }
    }
    for (size_t i = 0; i < bucket.size(); ++i)
    {
        if (Object* object = FindObjectInInstanceIDMap(bucket[i].instanceID))
            object->InitializeAfterLoad(awakeMode);
    }
}
} // namespace

void InitializeAfterLoadQueue::InitializeInIDOrder(int awakeMode)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
    {
        std::sort(bucket.begin(), bucket.end(),
                  [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
        // Loaded data is repaired before anything is set up with it: settings come back into
        // their ranges and broken hierarchies are mended.
        SetUpBucket(bucket, awakeMode, true);
    }
}

void InitializeAfterLoadQueue::InitializeInExecutionOrder(int awakeMode, bool checkConsistency)
{
    // Ascending execution order; among equals descending id, which is creation order for run-time
    // objects.
    dynamic_array<Item>& scripts = m_Buckets[kScriptBucket];
    std::stable_sort(scripts.begin(), scripts.end(), [](const Item& a, const Item& b) {
        const int orderA = GetExecutionOrder(a);
        const int orderB = GetExecutionOrder(b);
        if (orderA != orderB)
            return orderA < orderB;
        return a.instanceID > b.instanceID;
    });

    for (dynamic_array<Item>& bucket : m_Buckets)
        SetUpBucket(bucket, awakeMode, checkConsistency);
}
