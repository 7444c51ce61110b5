/*
 * Copies an object, or the whole hierarchy below its game object, in separate passes that share
 * one table of source and duplicate ids. The first pass creates every duplicate and links the
 * hierarchy, the second streams each remaining object's data into its duplicate, and the third
 * redirects references from sources to duplicates. Waking comes last, through AwakeDuplicates, so
 * that names and placement are settled before it. Objects are looked up again by id in each pass
 * instead of being held as pointers.
 */
#include "Runtime/BaseClasses/DuplicateObject.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/Caches/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/Caches/MemoryCacherReadBlocks.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

namespace
{
constexpr ClassID kRectTransformClassID = 224;
// The read into a duplicate: a memory copy (which skips every component's game object link) that
// also tells the reader the data comes from a live object of this run.
constexpr uint32_t kDuplicateReadOptions = kMemoryRoundTrip | 0x10000000;
// The wake-up mode of instantiated objects.
constexpr int kAwakeFromInstantiate = 4;

// The table must be sorted by source id. 0 means that the object was not copied, as no duplicate
// is given that id.
InstanceID FindDuplicate(const DuplicateIdTable& table, InstanceID source)
{
    const auto found = std::lower_bound(table.begin(), table.end(), source,
                                        [](const auto& pair, InstanceID id) { return pair.first < id; });
    return found != table.end() && found->first == source ? found->second : 0;
}

// Replaces every reference to a duplicated object by the reference to its duplicate.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const DuplicateIdTable& table) : m_Table(table) {}

    InstanceID VisitInstanceID(InstanceID instanceID, uint32_t) override { return MapId(instanceID); }
    // References that lead outside the copied set stay as they are. With 10 copied to 501 and 11
    // not copied, 10 becomes 501 and 11 remains 11, so the duplicate shares that object with its
    // source.
    InstanceID MapId(InstanceID instanceID) const
    {
        const InstanceID duplicate = FindDuplicate(m_Table, instanceID);
        return duplicate != 0 ? duplicate : instanceID;
    }

private:
    const DuplicateIdTable& m_Table;
};

// Under the object mutex: a new run-time id, entered into the id map without locking.
Object* ProduceDuplicateOf(const Object& source, DuplicateIdTable& table)
{
    Object* duplicate = ProduceObject(source.GetClassID(), 0, kMemBaseObject, kCreateObjectMutexHeld);
    if (duplicate != nullptr)
        table.push_back({source.GetInstanceID(), duplicate->GetInstanceID()});
    return duplicate;
}

// Works from the top down: the game object, its components, then each child by recursion. An
// object that cannot be produced gets no table entry; a missing component is passed over, while a
// missing game object ends its branch with null.
GameObject* ProduceDuplicateHierarchy(GameObject& source, DuplicateIdTable& table)
{
    auto* gameObject = static_cast<GameObject*>(ProduceDuplicateOf(source, table));
    if (gameObject == nullptr)
        return nullptr;
    gameObject->CopySettingsFrom(source);

    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        Component& component = source.GetComponentAtIndex(i);
        auto* duplicate = static_cast<Component*>(ProduceDuplicateOf(component, table));
        if (duplicate != nullptr)
            gameObject->AppendComponentEntry(*duplicate);
    }

    // Asked for after the component loop, because the duplicate's transform is one of the entries
    // appended there.
    Transform* sourceTransform = source.GetTransformPtr();
    Transform* transform = gameObject->GetTransformPtr();
    if (sourceTransform == nullptr || transform == nullptr)
        return gameObject;
    transform->CopyLocalValues(*sourceTransform);
    // Re-read each round: nothing else runs here, but the list is the source's own storage.
    for (size_t i = 0; i < sourceTransform->GetChildrenInternal().size(); ++i)
    {
        Transform* child = sourceTransform->GetChildrenInternal()[i];
        if (child == nullptr || child->GetGameObjectPtr() == nullptr)
            continue;
        GameObject* duplicateChild = ProduceDuplicateHierarchy(*child->GetGameObjectPtr(), table);
        Transform* childTransform = duplicateChild != nullptr ? duplicateChild->GetTransformPtr() : nullptr;
        if (childTransform == nullptr)
            continue;
        // Both directions of the link are set by hand, and appending in the source's order keeps
        // the order of the children.
        childTransform->SetParentInternal(transform);
        transform->GetChildrenInternal().push_back(childTransform);
    }
    return gameObject;
}

// A component stands for its game object, so copying one copies that game object with all its
// components and children. A component without a game object, or an asset, is copied alone.
void ProduceDuplicates(Object& source, DuplicateIdTable& table)
{
    table.reserve(64);
    GameObject* root = nullptr;
    if (IsDerivedFrom(source, GameObject::kClassID))
        root = static_cast<GameObject*>(&source);
    else if (IsDerivedFrom(source, Component::kClassID))
        root = static_cast<Component&>(source).GetGameObjectPtr();

    // Held over the whole hierarchy, since kCreateObjectMutexHeld makes ProduceObject take ids on
    // the assumption that the caller has the lock.
    LockObjectMutex();
    if (root != nullptr)
        ProduceDuplicateHierarchy(*root, table);
    else
        ProduceDuplicateOf(source, table);
    UnlockObjectMutex();

    // Entries were added in hierarchy order; FindDuplicate's binary search needs them by source
    // id.
    std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

Transform* TransformOf(Object& object)
{
    if (IsDerivedFrom(object, GameObject::kClassID))
        return static_cast<GameObject&>(object).GetTransformPtr();
    if (IsDerivedFrom(object, Component::kClassID))
    {
        GameObject* gameObject = static_cast<Component&>(object).GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    }
    return nullptr;
}

// A source named "Lamp" gives "Lamp(Clone)", and copying that gives "Lamp(Clone)(Clone)". For a
// component both calls go to the game object, so that is what gets the new name.
void NameClone(Object& duplicate, const Object& source)
{
    core::string name(source.GetName());
    name += "(Clone)";
    duplicate.SetName(name.c_str());
}
} // namespace

Object* DuplicateObjectData(Object& source, DuplicateIdTable& table)
{
    ProduceDuplicates(source, table);

    // One stream for every object, only as long as the largest needs.
    BlockMemoryCacheWriter stream(kMemTempAlloc);
    RemapFunctorTempRemapTable remap(table);
    for (const auto& [sourceID, duplicateID] : table)
    {
        Object* original = FindObjectInInstanceIDMap(sourceID);
        Object* duplicate = FindObjectInInstanceIDMap(duplicateID);
        if (original == nullptr || duplicate == nullptr)
            continue;
        // Game objects and plain transforms are complete with their structural copy.
        const ClassID classID = original->GetClassID();
        // The ids are compared exactly, without IsDerivedFrom, so a class derived from Transform
        // still has its own data streamed.
        if (classID == GameObject::kClassID || classID == Transform::kClassID)
            continue;

        BinaryWriteTransfer write(kMemoryRoundTrip, BinaryWriteTransfer::kCurrentTargetPlatform);
        write.Begin(stream);
        original->TransferWrite(write);
        write.Finish();

        MemoryCacherReadBlocks blocks(stream.GetBlocks(), stream.GetTotalLength(), BlockMemoryCacheWriter::kBlockSize);
        BinaryReadTransfer read(kDuplicateReadOptions, duplicate->GetMemoryLabel(), nullptr);
        read.Init(blocks, 0, stream.GetTotalLength());
        duplicate->TransferRead(read);
    }
    // Rewired only once every duplicate has been read: a script's reference to another copied
    // script finds that copy's instance only after its read has made it.
    for (const auto& [sourceID, duplicateID] : table)
    {
        Object* original = FindObjectInInstanceIDMap(sourceID);
        Object* duplicate = FindObjectInInstanceIDMap(duplicateID);
        if (original == nullptr || duplicate == nullptr)
            continue;
        const ClassID classID = original->GetClassID();
        if (classID == GameObject::kClassID || classID == Transform::kClassID)
            continue;
        InstanceIdRemapTransfer rewire(remap, true, kMemoryRoundTrip);
        duplicate->TransferRemapPPtr(rewire);
    }
    // The counterpart of what was passed in: for a component this is the copied component, not its
    // game object. Null if that one could not be produced, even when other duplicates exist.
    return FindObjectInInstanceIDMap(FindDuplicate(table, source.GetInstanceID()));
}

void AwakeDuplicates(DuplicateIdTable& table)
{
    InitializeAfterLoadQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (const auto& [sourceID, duplicateID] : table)
    {
        if (Object* duplicate = FindObjectInInstanceIDMap(duplicateID))
        {
            duplicate->SetHideFlags(0);
            queue.Add(*duplicate);
        }
    }
    queue.InitializeInExecutionOrder(kAwakeFromInstantiate, false);
}

Object* DuplicateObject(Object& source)
{
    DuplicateIdTable table(kMemTempAlloc);
    Object* duplicate = DuplicateObjectData(source, table);
    // Named before waking, so code that runs on waking sees the final name. The duplicates are
    // woken even when this one is null, as the table may hold others.
    if (duplicate != nullptr)
        NameClone(*duplicate, source);
    AwakeDuplicates(table);
    return duplicate;
}

// Leaves the duplicates asleep: the caller must pass the same table to AwakeDuplicates afterwards,
// as DuplicateObjectAt does. Position and rotation go to the transform of the copied game object,
// also when the source is a component; an object without a transform is only renamed.
Object* DuplicateObjectPlaced(Object& source, const Vector3f& position, const Quaternionf& rotation,
                              DuplicateIdTable& table)
{
    Object* duplicate = DuplicateObjectData(source, table);
    if (duplicate == nullptr)
        return nullptr;
    Transform* transform = TransformOf(*duplicate);
    NameClone(*duplicate, source);
    if (transform != nullptr)
    {
        if (transform->GetClassID() == kRectTransformClassID)
            transform->InitializeAfterLoad(0);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return duplicate;
}

Object* DuplicateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    DuplicateIdTable table(kMemTempAlloc);
    Object* duplicate = DuplicateObjectPlaced(source, position, rotation, table);
    AwakeDuplicates(table);
    return duplicate;
}
