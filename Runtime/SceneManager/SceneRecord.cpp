/*
 * Keeps what belongs to one scene: a linked list of root transforms and the instance ids of its
 * per-scene managers. The list is circular and runs through nodes stored inside the transforms,
 * with m_Roots as its fixed end point, so linking and unlinking allocate nothing.
 * TakeSceneManagers fills the manager slots from a load and creates the rest, MakeManagersCurrent
 * installs them globally, and DestroySceneManagers withdraws and destroys them. Deleting a record
 * only unlinks its roots; DestroyRootObjects has to run earlier if their objects are to go too.
 */
#include "Runtime/SceneManager/SceneRecord.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"

// Takes the text after the last slash, up to the last dot in it: "Scenes/Boss.v2.unity" gives
// "Boss.v2". Dots in folder names do not count, a name without a dot stays whole, and ".unity"
// gives an empty name.
core::string SceneNameFromPath(const core::string& path)
{
    const char* text = path.c_str();
    const size_t length = path.size();
    size_t start = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] == '/')
            start = i + 1;
    }
    size_t end = length;
    for (size_t i = length; i > start; --i)
    {
        if (text[i - 1] == '.')
        {
            end = i - 1;
            break;
        }
    }
    return core::string(text + start, end - start);
}

SceneRecord::SceneRecord(InstanceID handle, const core::string& path, const core::string& sourcePath,
                         const GUIDBytes& guid, int32_t buildIndex)
    : m_Handle(handle), m_Path(path), m_Name(SceneNameFromPath(path)), m_SourcePath(sourcePath), m_GUID(guid),
      m_BuildIndex(buildIndex)
{
    // An empty list points at itself, so linking and unlinking need no null checks.
    m_Roots.next = &m_Roots;
    m_Roots.previous = &m_Roots;
}

SceneRecord::~SceneRecord()
{
    // The nodes live in the transforms, which may outlive the record; they must not keep pointing
    // into it.
    RemoveAllRoots();
}

Object* SceneRecord::GetSceneManager(int slot) const
{
    // Slot kFirstManagerSlot + 2 reads entry 2. An id of 0 marks an empty entry.
    const int index = slot - kFirstManagerSlot;
    if (index < 0 || index >= kManagerCount || m_Managers[index] == 0)
        return nullptr;
    return DereferenceInstanceID(m_Managers[index]);
}

void SceneRecord::TakeSceneManagers(const InitializeAfterLoadQueue& queue)
{
    const ManagerTable& table = GetManagerTable();
    const dynamic_array<InitializeAfterLoadQueue::Item>& managers = queue.GetBucket(0);
    for (int index = 0; index < kManagerCount; ++index)
    {
        const ClassID classID = table.classIDs[kFirstManagerSlot + index];
        if (classID < 0)
            continue;
        for (const InitializeAfterLoadQueue::Item& item : managers)
        {
            if (item.classID != classID)
                continue;
            // The first manager of a class wins; later ones are reported and not taken.
            if (GetSceneManager(kFirstManagerSlot + index) != nullptr)
            {
                LogFormatted(kLogError, __FILE__, __LINE__, "Multiple managers are loaded of type: %s",
                             ClassIdToName(classID));
                continue;
            }
            // A queued id whose object no longer exists leaves the entry empty, so the second pass
            // creates a default manager for it.
            m_Managers[index] = FindObjectInInstanceIDMap(item.instanceID) != nullptr ? item.instanceID : 0;
        }
    }
    // Creates a default manager for each slot that has a class but got none from the load. A class
    // that cannot be produced leaves its slot empty.
    for (int index = 0; index < kManagerCount; ++index)
    {
        const ClassID classID = table.classIDs[kFirstManagerSlot + index];
        if (classID < 0 || GetSceneManager(kFirstManagerSlot + index) != nullptr)
            continue;
        Object* manager = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->ResetToDefaults();
        manager->InitializeAfterLoad(0);
        manager->SetName(ClassIdToName(classID));
        m_Managers[index] = manager->GetInstanceID();
    }
}

void SceneRecord::CreateSceneManagers()
{
    // With an empty queue the first pass finds nothing, so only the default creation runs;
    // managers already present are kept.
    const InitializeAfterLoadQueue empty(kMemTempAlloc);
    TakeSceneManagers(empty);
}

void SceneRecord::MakeManagersCurrent() const
{
    for (int index = 0; index < kManagerCount; ++index)
    {
        // An empty entry leaves the current global manager of that slot in place.
        if (Object* manager = GetSceneManager(kFirstManagerSlot + index))
            SetGlobalManager(kFirstManagerSlot + index, manager);
    }
}

void SceneRecord::DestroySceneManagers()
{
    for (int index = 0; index < kManagerCount; ++index)
    {
        if (Object* manager = GetSceneManager(kFirstManagerSlot + index))
        {
            // No current manager may outlive its scene.
            if (GetGlobalManager(kFirstManagerSlot + index) == manager)
                SetGlobalManager(kFirstManagerSlot + index, nullptr);
            DestroyObjectHighLevel(manager);
        }
        // Cleared even when the manager was already gone, so a second call finds nothing to
        // destroy.
        m_Managers[index] = 0;
    }
}

void SceneRecord::DestroyRootObjects()
{
    while (HasRoots())
    {
        // The first root is fetched anew each time, because destroying one object can change the
        // list.
        Transform* root = GetFirstRoot();
        GameObject* gameObject = root->GetGameObjectPtr();
        if (gameObject == nullptr)
        {
            // A transform whose game object was left out of the load (its data was damaged) goes
            // with the scene too; its children become roots first, so that this loop takes them.
            RemoveRoot(*root);
            // Copied before the clear, so that the children can still be walked once the transform
            // no longer holds them.
            const Transform::TransformList children = root->GetChildrenInternal();
            root->GetChildrenInternal().clear();
            for (Transform* child : children)
            {
                child->SetParentInternal(nullptr);
                AddRoot(*child);
            }
            DestroySingleObject(root);
            continue;
        }
        DestroyObjectHighLevel(gameObject);
        // A root the destroy refuses must still leave the list, or this loop would never end.
        if (HasRoots() && GetFirstRoot() == root)
            RemoveRoot(*root);
    }
}

void SceneRecord::AddRoot(Transform& transform)
{
    Transform::RootListNode& node = transform.GetRootListNode();
    if (!node.IsLinked())
    {
        node.owner = &transform;
        // New roots go to the front: adding A and then B gives B, A. A node that is already linked
        // keeps its place, and only the scene pointer is set.
        node.next = m_Roots.next;
        node.previous = &m_Roots;
        m_Roots.next->previous = &node;
        m_Roots.next = &node;
    }
    transform.SetScene(this);
}

void SceneRecord::RemoveRoot(Transform& transform)
{
    Transform::RootListNode& node = transform.GetRootListNode();
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    // Null links mark the node as free, so a second removal returns early and AddRoot can link it
    // again.
    node.next = nullptr;
    node.previous = nullptr;
}

void SceneRecord::RemoveAllRoots()
{
    while (HasRoots())
        RemoveRoot(*GetFirstRoot());
}

size_t SceneRecord::CountRoots() const
{
    size_t count = 0;
    for (const Transform::RootListNode* node = m_Roots.next; node != &m_Roots; node = node->next)
        ++count;
    return count;
}

void SceneRecord::TakeRootsOf(SceneRecord& other)
{
    while (other.HasRoots())
    {
        Transform& root = *other.GetFirstRoot();
        other.RemoveRoot(root);
        Transform::RootListNode& node = root.GetRootListNode();
        node.owner = &root;
        // Linked at the end, unlike in AddRoot, so both orders survive: A, B taking C, D gives A,
        // B, C, D. The scenes must differ, or the loop would never empty its source.
        node.next = &m_Roots;
        node.previous = m_Roots.previous;
        m_Roots.previous->next = &node;
        m_Roots.previous = &node;
        root.SetScene(this);
    }
}
