/*
 * Manages a game object's component list, its activity within the transform hierarchy, the
 * delivery of messages to its components and its stored form. Activity is the object's own flag
 * combined with its ancestors', cached per object; ActivateHierarchyPass renews the caches down
 * the tree, notifies components and moves the object in or out of the global active lists. Changes
 * to components or activity inputs bump two global counters by which remembered results are
 * recognized as stale. After loading, CheckConsistency repairs the list before other methods may
 * rely on entries being non-null. InitializeClass must run before an object becomes active.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/ReachableObjectMarker.h"
#include "Runtime/Transform/Transform.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr ClassID kTransformClassID = 4;
// CheckConsistency drops an unloadable entry of this class without an error and unloads its id,
// where other classes are reported.
constexpr ClassID kTransformFrameClassID = 17;
constexpr ClassID kRectTransformClassID = 224;

// Change bits a merge with a pose raises on the survivor: position first, the rest at the end.
constexpr uint8_t kMergePositionChanged = 0x1;
constexpr uint8_t kMergeFinalChanges = 0xA;

// Null before InitializeClass and after CleanupClass.
GameObject::ActiveGameObjectLists* s_ActiveLists = nullptr;

// Raised when something IsActiveInHierarchy depends on may have changed. Readers compare it for
// equality, so the value itself has no meaning.
std::atomic<uint32_t> s_ActivityInputsVersion{0};
// Starts at 1 so that an unused slot (generation 0) never answers.
std::atomic<uint32_t> s_ComponentSearchGeneration{1};

bool IsTransformClass(ClassID classID)
{
    return classID == kTransformClassID || classID == kRectTransformClassID;
}

void LogObjectError(InstanceID instanceID, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogObjectError(InstanceID instanceID, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters and still terminated.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LogMessage(text, 0, __FILE__, __LINE__, kLogError, instanceID, 0, 0);
}

InstanceID InstanceIDOf(const Component* component)
{
    return component != nullptr ? component->GetInstanceID() : 0;
}

void InitializeSentinel(GameObject::ActiveListNode& sentinel)
{
    // An empty list is a sentinel linked to itself, so linking and unlinking need no null checks.
    // The null owner tells the sentinel from a game object's node.
    sentinel.previous = &sentinel;
    sentinel.next = &sentinel;
    sentinel.owner = nullptr;
}

void AppendToList(GameObject::ActiveListNode& sentinel, GameObject::ActiveListNode& node)
{
    // The node reads the old tail before sentinel.previous is overwritten. In an empty list that
    // tail is the sentinel itself, so its next becomes the node as well.
    node.previous = sentinel.previous;
    node.next = &sentinel;
    sentinel.previous->next = &node;
    sentinel.previous = &node;
}

// A root transform's node in its scene's circular list of roots.
void LeaveRootList(Transform& transform)
{
    Transform::RootListNode& node = transform.GetRootListNode();
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = nullptr;
    node.next = nullptr;
}

int FindChildIndex(const Transform::TransformList& children, const Transform* child)
{
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (children[i] == child)
            return int(i);
    }
    return -1;
}

// Moves the merged transform's place in the hierarchy to the survivor: its parent link (when the
// survivor has none) and every child the survivor does not already hold. With the pose the
// survivor also takes the merged transform's local values.
void MergeTransformInto(Transform& merged, Transform& survivor, bool withPose)
{
    survivor.SetSendTransformChangedMessages(merged.GetSendTransformChangedMessages());

    if (Transform* parent = merged.GetParent())
    {
        merged.SetParentInternal(nullptr);
        Transform::TransformList& siblings = parent->GetChildrenInternal();
        const int index = FindChildIndex(siblings, &merged);
        if (survivor.GetParent() == nullptr)
        {
            // A transform with a parent is no longer a root, so the survivor leaves the root list
            // before it takes over the merged transform's parent. It also takes the same slot
            // among the siblings, which keeps their order.
            LeaveRootList(survivor);
            if (index >= 0)
                siblings[size_t(index)] = &survivor;
            survivor.SetParentInternal(parent);
        }
        else if (index >= 0)
        {
            // The survivor keeps its own parent, so the merged entry is just closed up: for {A,
            // merged, B} the index is 1, one pointer moves down and the duplicate at the end is
            // popped, leaving {A, B}.
            std::memmove(siblings.data() + index, siblings.data() + index + 1,
                         (siblings.size() - size_t(index) - 1) * sizeof(Transform*));
            siblings.pop_back();
        }
    }

    Transform::TransformList& children = merged.GetChildrenInternal();
    Transform::TransformList& survivorChildren = survivor.GetChildrenInternal();
    for (Transform* child : children)
    {
        if (FindChildIndex(survivorChildren, child) >= 0)
            continue;
        // Both directions of the link change together: the child's parent pointer and the
        // survivor's child list.
        child->SetParentInternal(&survivor);
        survivorChildren.push_back(child);
    }
    // The merged transform is destroyed after the merge and must not still list children that now
    // belong to the survivor. The replacement list keeps the memory label.
    children = Transform::TransformList(children.get_memory_label());

    if (withPose)
    {
        survivor.CopyLocalValues(merged);
        survivor.RaisePendingChanges(kMergePositionChanged);
        survivor.RaisePendingChanges(kMergeFinalChanges);
        survivor.UpdateTransformType();
    }
}
}

GameObject::GameObject(MemoryLabel label) : EditorExtension(label), m_Component(label)
{
    // Lets code that walks an active list get from a node back to its game object.
    m_ActiveNode.owner = this;
}

// The components are not owned. Deactivation unlinks the active-list node; a game object
// destroyed without it (the low-level destroy) must still not leave its node in a list.
GameObject::~GameObject()
{
    UnlinkActiveNode();
}

// The active lists belong to the main thread, and the batch deletion runs destructors on its own
// thread: the node leaves its list while the game object is unregistered.
void GameObject::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    UnlinkActiveNode();
}

// Running the init pass again keeps the lists and the game objects linked into them.
void GameObject::InitializeClass()
{
    if (s_ActiveLists != nullptr)
        return;
    s_ActiveLists = MIREL_NEW(ActiveGameObjectLists, kMemBaseObject);
    InitializeSentinel(s_ActiveLists->tagged);
    InitializeSentinel(s_ActiveLists->untagged);
}

void GameObject::CleanupClass()
{
    // Game objects that outlive the lists must not unlink into freed sentinels later.
    if (s_ActiveLists != nullptr)
    {
        for (ActiveListNode* sentinel : {&s_ActiveLists->tagged, &s_ActiveLists->untagged})
        {
            for (ActiveListNode* node = sentinel->next; node != sentinel;)
            {
                ActiveListNode* next = node->next;
                // A null link marks a node as not linked, so a later UnlinkActiveNode returns at
                // once. The successor has to be read before the links are cleared.
                node->previous = nullptr;
                node->next = nullptr;
                node = next;
            }
        }
    }
    MIREL_DELETE(s_ActiveLists, kMemBaseObject);
    s_ActiveLists = nullptr;
    MessageRegistry::Cleanup();
}

GameObject::ActiveGameObjectLists* GameObject::GetActiveGameObjectLists()
{
    return s_ActiveLists;
}

void GameObject::ResetToDefaults()
{
    // Name, own activity flag and components stay as they are.
    m_Layer = 0;
    m_Tag = 0;
}

const char* GameObject::GetName() const
{
    // Callers get an empty string rather than null when no name was set.
    return m_Name.c_str() != nullptr ? m_Name.c_str() : "";
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name, GetMemoryLabel());
}

void GameObject::SetHideFlags(uint32_t flags)
{
    // The qualified calls run Object's own version, here and for the components, and bypass
    // overrides. Entries must be non-null, which holds once CheckConsistency has run on a loaded
    // object.
    Object::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].component->Object::SetHideFlags(flags);
}

// --- Components ---

void GameObject::AddComponentInternal(Component& component)
{
    // The link is set first because the component may ask for its game object while it
    // initializes. The message bits come last; OnGameObjectChanged is therefore called after
    // InitializeAfterLoad, and just when the new component changes the combined bits.
    AppendComponentEntry(component);
    component.Object::SetHideFlags(GetHideFlags());
    component.InitializeAfterLoad(IsActiveInHierarchy() ? 8 : 0);
    UpdateSupportedMessages();
}

void GameObject::AppendComponentEntry(Component& component)
{
    m_Component.push_back(ComponentPair{component.GetClassID(), &component});
    NoteComponentSearchesChanged();
    component.SetGameObjectInternal(this);
    // The transform entry may be the one just added.
    NoteActivityInputsChanged();
}

// Detaches the component without destroying it; EnsureUniqueTransform, for one, destroys it
// afterwards. The remaining components hear of the removal when the entry and the link are already
// gone, so the removed component does not receive the message itself.
void GameObject::RemoveComponentAtIndex(int index)
{
    MIREL_ASSERT(index >= 0 && size_t(index) < m_Component.size());
    Component* component = m_Component[size_t(index)].component;
    std::memmove(m_Component.data() + index, m_Component.data() + index + 1,
                 (m_Component.size() - size_t(index) - 1) * sizeof(ComponentPair));
    m_Component.pop_back();
    NoteComponentSearchesChanged();
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    NoteActivityInputsChanged();

    MessagePayload data = MessagePayload::Pointer(Component::kClassID, component);
    SendMessage(kOnDidRemoveComponent, data);
    UpdateSupportedMessages();
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return int(i);
    }
    return -1;
}

Component* GameObject::QueryComponentByClassId(ClassID classID) const
{
    for (const ComponentPair& entry : m_Component)
    {
        // Matches the exact class and returns the first hit in list order;
        // QueryComponentDerivedFrom also accepts derived classes.
        if (entry.classID == classID)
            return entry.component;
    }
    return nullptr;
}

Component* GameObject::QueryComponentDerivedFrom(ClassID classID) const
{
    for (const ComponentPair& entry : m_Component)
    {
        if (IsDerivedFrom(entry.classID, classID))
            return entry.component;
    }
    return nullptr;
}

Transform* GameObject::GetTransformPtr() const
{
    // The walk usually ends at the first entry, since EnsureUniqueTransform moves the transform to
    // index 0. The class id in the entry alone decides the cast, so it has to match the component;
    // CheckConsistency corrects it after a load.
    for (const ComponentPair& entry : m_Component)
    {
        if (IsTransformClass(entry.classID))
            return static_cast<Transform*>(entry.component);
    }
    return nullptr;
}

int GameObject::CountDerivedComponents(ClassID classID) const
{
    int count = 0;
    for (const ComponentPair& entry : m_Component)
        count += IsDerivedFrom(entry.classID, classID) ? 1 : 0;
    return count;
}

Component* GameObject::FindConflictingComponent(ClassID classID) const
{
    const dynamic_array<ClassID>& conflicts = GetConflictingClasses(classID);
    for (const ComponentPair& entry : m_Component)
    {
        for (ClassID conflict : conflicts)
        {
            // The conflict lists may name base classes, so derivation is tested instead of equal
            // ids.
            if (IsDerivedFrom(entry.classID, conflict))
                return entry.component;
        }
    }
    return nullptr;
}

void GameObject::WillDestroyGameObject()
{
    // Set before the callbacks: an UpdateSupportedMessages they cause then leaves the bits at 0
    // and notifies no component.
    m_IsDestroying = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].component->WillDestroyComponent();
}

void GameObject::MarkComponentsReachable(ReachableObjectMarker& marker) const
{
    for (const ComponentPair& entry : m_Component)
        MarkInstanceIdReachable(entry.component->GetInstanceID(), marker);
}

// --- Activity ---

bool GameObject::IsActiveInHierarchy()
{
    // The answer is cached until ActivateHierarchyPass or CopySettingsFrom resets it; changing
    // m_IsActive or a parent does not by itself renew it.
    if (m_ActiveCache != kActivityUnknown)
        return m_ActiveCache != 0;

    // Starts from the object's own state, which is the result for a root. Persistent objects count
    // as inactive whatever their flag says.
    m_ActiveCache = (m_IsActive && !IsPersistent()) ? 1 : 0;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr || transform->GetParent() == nullptr)
        return m_ActiveCache != 0;
    GameObject* parent = transform->GetParent()->GetGameObjectPtr();
    if (parent == nullptr)
        return m_ActiveCache != 0;
    // Asks upwards recursively and fills the ancestors' caches on the way. An object inactive by
    // itself stays at 0 without asking its parent.
    if (m_ActiveCache != 0)
        m_ActiveCache = parent->IsActiveInHierarchy() ? 1 : 0;
    return m_ActiveCache != 0;
}

void GameObject::Activate()
{
    // This query also fills the cache with the old state, so the pass can see a change from 0 to
    // 1. If a parent is inactive, the flag is still set, but the result stays 0 and no component
    // is notified.
    if (IsActiveInHierarchy())
        return;
    m_IsActive = true;
    NoteActivityInputsChanged();
    ActivateHierarchy(0);
}

void GameObject::Deactivate(uint32_t deactivationMode)
{
    NoteActivityInputsChanged();
    // Asked before the flag is cleared, so the cache holds the old 1 and the pass recognizes the
    // change. When the object is already inactive through a parent, its subtree is inactive too
    // and just the flag has to change.
    if (IsActiveInHierarchy())
    {
        m_IsActive = false;
        ActivateHierarchy(deactivationMode);
    }
    else
    {
        m_IsActive = false;
    }
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::ActivateHierarchy(uint32_t deactivationMode)
{
    // The pass merely collects the components to initialize; they run once the whole subtree has
    // its new activity, so they do not see a half-updated hierarchy.
    InitializeAfterLoadQueue queue(kMemTempAlloc);
    ActivateHierarchyPass(deactivationMode, queue);
    queue.InitializeInExecutionOrder(8, false);
}

void GameObject::ActivateHierarchyPass(uint32_t deactivationMode, InitializeAfterLoadQueue& queue)
{
    // DeactivateComponent runs inside the pass and may call back into activation. A nested pass
    // over the same object is refused here, because it would change caches the outer pass is still
    // working from.
    if (m_IsActivating)
    {
        // This subtree keeps the activities it had: a later refresh has to look at it again.
        NoteActivityInputsChanged();
        LogObjectError(GetInstanceID(), "GameObject is already being activated or deactivated.");
        return;
    }
    m_IsActivating = true;

    // An object whose cache was unknown counts as changed, so its components are notified of the
    // first known state even if that is inactive.
    bool changed = true;
    bool active;
    if (m_ActiveCache == kActivityUnknown)
    {
        active = IsActiveInHierarchy();
    }
    else
    {
        // The cache must be reset first or IsActiveInHierarchy would return the old value. With an
        // old 1 and a parent that has just become inactive, the result is 0 and the components are
        // deactivated; 1 again leaves them alone.
        const uint8_t old = m_ActiveCache;
        m_ActiveCache = kActivityUnknown;
        active = IsActiveInHierarchy();
        changed = old != m_ActiveCache;
    }

    // Children first, changed or not: their caches depend on this one.
    if (Transform* transform = GetTransformPtr())
    {
        // The child reads this object's cache while renewing its own, which is why that cache is
        // settled above. Children without a game object are passed over along with everything
        // below them.
        const Transform::TransformList& children = transform->GetChildrenInternal();
        for (size_t i = 0; i < children.size(); ++i)
        {
            if (GameObject* child = children[i]->GetGameObjectPtr())
                child->ActivateHierarchyPass(deactivationMode, queue);
        }
    }

    if (changed)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (active)
            {
                // Restores the link before the component is queued, since initialization may use
                // it.
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
            {
                component->DeactivateComponent(deactivationMode);
            }
        }
        if (active)
            UpdateActiveNode();
        else
            UnlinkActiveNode();
    }

    m_IsActivating = false;
}

void GameObject::RefreshActivation()
{
    // An unknown cache is computed on the next query anyway, so there is nothing to renew.
    if (m_ActiveCache != kActivityUnknown)
        ActivateHierarchy(0);
}

bool GameObject::RefreshActivationOfHierarchy()
{
    if (m_ActiveCache == kActivityUnknown)
        return false;
    // Callbacks during activation may change activity inputs again. True means that the version
    // stood still and the result is final; false, also given for an unknown cache, means that the
    // caller cannot rely on the hierarchy being up to date.
    const uint32_t before = GetActivityInputsVersion();
    ActivateHierarchy(0);
    return GetActivityInputsVersion() == before;
}

uint32_t GameObject::GetComponentSearchGeneration()
{
    return s_ComponentSearchGeneration.load(std::memory_order_acquire);
}

void GameObject::NoteComponentSearchesChanged()
{
    // Never 0, the generation of an unused slot.
    if (s_ComponentSearchGeneration.fetch_add(1, std::memory_order_acq_rel) + 1 == 0)
        s_ComponentSearchGeneration.fetch_add(1, std::memory_order_acq_rel);
}

bool GameObject::RecallComponentSearch(const void* searched, uint32_t generation, uint32_t& matches) const
{
    for (const RememberedSearch& slot : m_RememberedSearches)
    {
        // Both the key and the generation must match; a change to any game object's component list
        // raises the generation and so outdates the slots of all of them.
        if (slot.searched == searched && slot.generation == generation)
        {
            matches = slot.matches;
            return true;
        }
    }
    return false;
}

void GameObject::RememberComponentSearch(const void* searched, uint32_t generation, uint32_t matches) const
{
    // A slot of an older generation is free; otherwise the slots are reused in turn.
    RememberedSearch* slot = nullptr;
    for (RememberedSearch& candidate : m_RememberedSearches)
    {
        if (candidate.generation != generation)
        {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr)
    {
        // With every slot current, the oldest choice in turn is overwritten, and the counter wraps
        // at the slot count.
        slot = &m_RememberedSearches[m_NextRememberedSearch % kRememberedSearchSlots];
        m_NextRememberedSearch = uint8_t((m_NextRememberedSearch + 1) % kRememberedSearchSlots);
    }
    *slot = RememberedSearch{searched, generation, matches};
}

uint32_t GameObject::GetActivityInputsVersion()
{
    return s_ActivityInputsVersion.load(std::memory_order_relaxed);
}

void GameObject::NoteActivityInputsChanged()
{
    s_ActivityInputsVersion.fetch_add(1, std::memory_order_relaxed);
}

void GameObject::UnlinkActiveNode()
{
    // May be called repeatedly: destruction does so from CleanupBeforeDestroy and again from the
    // destructor, where the second call finds the links null.
    if (!m_ActiveNode.IsLinked())
        return;
    m_ActiveNode.previous->next = m_ActiveNode.next;
    m_ActiveNode.next->previous = m_ActiveNode.previous;
    m_ActiveNode.previous = nullptr;
    m_ActiveNode.next = nullptr;
}

void GameObject::UpdateActiveNode()
{
    // Unlinking first lets the same call serve for joining, leaving and changing lists. An object
    // that stays active moves to the end of its list, even when the list is the same.
    UnlinkActiveNode();
    if (!IsActiveInHierarchy())
        return;
    MIREL_ASSERT(s_ActiveLists != nullptr);
    AppendToList(m_Tag != 0 ? s_ActiveLists->tagged : s_ActiveLists->untagged, m_ActiveNode);
}

// --- Layer, tag, settings ---

void GameObject::SetLayer(uint32_t layer)
{
    // The parameter is unsigned, so a negative argument arrives as a large number and is refused
    // too. The old layer stays and no message is sent.
    if (layer > kMaxLayer)
    {
        LogMessage("A game object can only be in one layer. The layer needs to be in the range [0...31]", 0,
                   __FILE__, __LINE__, kLogError, 0, 0, 0);
        return;
    }
    m_Layer = layer;
    SendMessage(kOnLayersChanged);
}

void GameObject::SetTag(uint16_t tag)
{
    // The tag decides between the tagged and untagged list, so it is stored before the node is
    // placed again.
    m_Tag = tag;
    UpdateActiveNode();
    SendMessage(kOnLayersChanged);
}

void GameObject::CopySettingsFrom(const GameObject& other)
{
    m_Layer = other.m_Layer;
    m_Tag = other.m_Tag;
    m_IsActive = other.m_IsActive;
    m_Name = other.m_Name;
    // The copied flag may give another activity, so the cached one is dropped and the next query
    // computes it. Components are neither copied nor notified here.
    m_ActiveCache = kActivityUnknown;
    NoteActivityInputsChanged();
}

// --- Messages ---

void GameObject::SendMessage(const MessageDescriptor& message, MessagePayload& data)
{
    const MessageRegistry* registry = GetMessageHandler();
    const int32_t messageIndex = message.messageIndex;
    if (registry == nullptr || messageIndex < 0)
        return;
    // The length is re-read at every step: a handler may add or remove components.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Entries are reached by index, not by iterator, because a handler that changes the list
        // may move its storage.
        const ClassID classID = m_Component[i].classID;
        if (registry->HasMessageCallback(classID, messageIndex))
            registry->GetSupportedHandler(classID, messageIndex)(*m_Component[i].component, messageIndex, data);
    }
}

bool GameObject::WillHandleMessage(const MessageDescriptor& message) const
{
    const MessageRegistry* registry = GetMessageHandler();
    const int32_t messageIndex = message.messageIndex;
    if (registry == nullptr || messageIndex < 0)
        return false;
    for (const ComponentPair& entry : m_Component)
    {
        if (registry->HasMessageCallback(entry.classID, messageIndex) &&
            registry->WillHandleMessage(*entry.component, messageIndex))
            return true;
    }
    return false;
}

void GameObject::UpdateSupportedMessages()
{
    // Combines the interests of all components: 0x1 and 0x4 give 0x5. If the old value was 0x5 as
    // well, nobody is notified. The bits are stored before the callbacks, so a component that asks
    // for them gets the new value.
    const uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    uint32_t bits = 0;
    for (const ComponentPair& entry : m_Component)
    {
        if (entry.component != nullptr)
            bits |= entry.component->GetMessageInterestBits();
    }
    m_SupportedMessages = bits;
    if (bits == old)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->OnGameObjectChanged(bits);
    }
}

// --- Loading ---

void GameObject::InitializeAfterLoad(int)
{
    // UpdateActiveNode queries the activity and thereby fills the cache if it is still unknown.
    UpdateSupportedMessages();
    UpdateActiveNode();
}

// Repairs the loaded list in steps that build on each other: duplicates go first, then components
// that could not be loaded, then wrong class ids are corrected, then the back links are checked
// and at last the transforms are made unique. The class ids have to be right before other code
// casts by them.
void GameObject::CheckConsistency()
{
    // Repairs edit the component list in place.
    NoteActivityInputsChanged();
    NoteComponentSearchesChanged();
    const InstanceID id = GetInstanceID();

    for (size_t a = 0; a < m_Component.size(); ++a)
    {
        const InstanceID kept = InstanceIDOf(m_Component[a].component);
        for (size_t b = a + 1; b < m_Component.size();)
        {
            // Compared by instance id, where a null component counts as 0, so several null entries
            // also shrink to one. After a removal b stays put, because the next entry has moved
            // into its place.
            if (InstanceIDOf(m_Component[b].component) != kept)
            {
                ++b;
                continue;
            }
            LogObjectError(id, "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                           GetClassNameOfObject(*this), GetName(), ClassIdToName(m_Component[a].classID));
            std::memmove(m_Component.data() + b, m_Component.data() + b + 1,
                         (m_Component.size() - b - 1) * sizeof(ComponentPair));
            m_Component.pop_back();
        }
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        const InstanceID componentID = InstanceIDOf(m_Component[i].component);
        if (IsObjectAvailable(componentID))
        {
            ++i;
            continue;
        }
        const ClassID classID = m_Component[i].classID;
        std::memmove(m_Component.data() + i, m_Component.data() + i + 1,
                     (m_Component.size() - i - 1) * sizeof(ComponentPair));
        m_Component.pop_back();
        if (classID == kTransformFrameClassID)
            UnloadObjectById(componentID);
        else
            LogObjectError(id, "Component %s could not be loaded when loading game object. Cleaning up!",
                           ClassIdToName(classID));
    }

    for (ComponentPair& entry : m_Component)
    {
        // The stored class id may differ from the class actually loaded; the component itself
        // decides.
        if (entry.component != nullptr && entry.component->GetClassID() != entry.classID)
            entry.classID = entry.component->GetClassID();
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component;
        // Three cases: a component that points here stays, one without a link is adopted, and a
        // null entry or one that points to another game object is removed, so that no component is
        // listed by two owners.
        if (component != nullptr && component->GetGameObjectPtr() == this)
        {
            ++i;
            continue;
        }
        if (component != nullptr && component->GetGameObjectPtr() == nullptr)
        {
            component->SetGameObjectInternal(this);
            LogObjectError(id, "Component (%s) has a broken GameObject reference. Fixing!",
                           GetClassNameOfObject(*component));
            ++i;
            continue;
        }
        LogObjectError(id, "Failed to load component (%s)! Removing it!",
                       component != nullptr ? GetClassNameOfObject(*component) : ClassIdToName(m_Component[i].classID));
        std::memmove(m_Component.data() + i, m_Component.data() + i + 1,
                     (m_Component.size() - i - 1) * sizeof(ComponentPair));
        m_Component.pop_back();
        if (component != nullptr)
            component->Object::SetHideFlags(kDroppedComponentHideFlags);
    }

    if (EnsureUniqueTransform(false, false) > 1)
    {
        if (IsPersistent())
            LogObjectError(id, "Prefab has multiple Transform components! Removing them automatically would not be safe.");
        else
            LogObjectError(id, "GameObject has multiple Transform components! Merged into single one.");
    }
}

// Leaves one transform as the first entry and returns how many were found before merging. For a
// persistent object without permission it stops at the second one, so the result is then 2
// whatever the real number, and nothing has been merged or moved.
int GameObject::EnsureUniqueTransform(bool keepNewer, bool allowPersistent)
{
    int count = 0;
    Transform* kept = nullptr;
    bool mergedDifferentClasses = false;

    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr || !IsTransformClass(component->GetClassID()))
        {
            ++i;
            continue;
        }
        ++count;
        Transform* found = static_cast<Transform*>(component);
        if (kept == nullptr)
        {
            kept = found;
            ++i;
            continue;
        }
        if (IsPersistent() && !allowPersistent)
            return count;

        Transform* survivor = kept;
        Transform* merged = found;
        bool withPose = false;
        // The first pair of differing classes is settled in favour of the RectTransform, or of the
        // newer one if keepNewer is set, and the survivor takes the merged pose. For a Transform
        // followed by a RectTransform the later one survives. Later pairs keep the transform
        // already chosen, without its pose being replaced.
        if (kept->GetClassID() != found->GetClassID() && !mergedDifferentClasses)
        {
            mergedDifferentClasses = true;
            withPose = true;
            if (kept->GetClassID() != kRectTransformClassID || keepNewer)
            {
                survivor = found;
                merged = kept;
            }
        }
        MergeTransformInto(*merged, *survivor, withPose);
        // Whichever entry goes, the walk continues at index i: either the newer one at i was
        // removed, or the kept one before it was and the newer one moved down to i - 1.
        RemoveComponentAtIndex(GetComponentIndex(merged));
        // Destroyed after its entry is gone, so the list does not refer to a freed component.
        DestroySingleObject(merged);
        kept = survivor;
    }

    if (count == 0)
    {
        LogObjectError(GetInstanceID(), "Transform component could not be found on game object. Adding one!");
        // The result stays 0 although a transform now exists, which tells the caller that none was
        // found.
        AddComponent(*this, kTransformClassID);
        return count;
    }

    const int keptIndex = GetComponentIndex(kept);
    if (keptIndex > 0)
    {
        // Moves the transform to the front and keeps the others in order: {A, B, T, C} with index
        // 2 shifts to {A, A, B, C} and becomes {T, A, B, C}. The entry is copied out first because
        // the shift overwrites its slot.
        const ComponentPair entry = m_Component[size_t(keptIndex)];
        std::memmove(m_Component.data() + 1, m_Component.data(), size_t(keptIndex) * sizeof(ComponentPair));
        m_Component[0] = entry;
        NoteComponentSearchesChanged();
    }
    return count;
}

// --- Stored form ---

namespace
{
constexpr uint32_t kComponentReferenceMetaFlags = 0x10041;

// The component a stored reference names, resolved as soon as it is read; null for an id that
// names no component.
Component* ResolveComponentReference(InstanceID instanceID, const TransferBase& transfer)
{
    const bool loadingThread = transfer.HasOption(kReadWriteFromSerializedFile) && transfer.HasOption(kLoadPathRead);
    Object* object = ResolveLoadedReference(instanceID, loadingThread);
    // An id of some other kind of object yields null, and CheckConsistency later removes such an
    // entry.
    if (object == nullptr || !IsDerivedFrom(*object, Component::kClassID))
        return nullptr;
    return static_cast<Component*>(object);
}

// The list is stored as pairs of class id and component reference.
template <class TransferFunction>
void TransferComponentList(GameObject::Container& components, TransferFunction& transfer)
{
    using StoredEntry = std::pair<int32_t, PPtr<Component>>;
    // Components are transferred as ids through this temporary list, so writing and remapping do
    // not touch the live one until the results are copied back.
    std::vector<StoredEntry> stored;
    // A converting read that finds no list keeps the current one.
    if constexpr (!TransferFunction::IsReading() || TransferFunction::IsConvertingRead())
    {
        stored.reserve(components.size());
        for (const GameObject::ComponentPair& entry : components)
            stored.emplace_back(entry.classID, PPtr<Component>(InstanceIDOf(entry.component)));
    }

    transfer.Transfer(stored, "m_Component", kComponentReferenceMetaFlags);

    if constexpr (TransferFunction::IsReading())
    {
        GameObject::NoteComponentSearchesChanged();
        components.resize(stored.size());
        for (size_t i = 0; i < stored.size(); ++i)
        {
            // The class id is taken as stored, even where the component is null, so that
            // CheckConsistency can still name the class in its error.
            components[i].classID = stored[i].first;
            components[i].component = ResolveComponentReference(stored[i].second.GetInstanceID(), transfer);
        }
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.IsWritingBack())
        {
            GameObject::NoteComponentSearchesChanged();
            // A remap replaces references in place: the entries keep their number and class ids,
            // and an id that resolves to no component leaves a null pointer.
            for (size_t i = 0; i < stored.size(); ++i)
            {
                Object* object = DereferenceInstanceID(stored[i].second.GetInstanceID());
                components[i].component = object != nullptr && IsDerivedFrom(*object, Component::kClassID)
                                              ? static_cast<Component*>(object)
                                              : nullptr;
            }
        }
    }
}
}

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);

    // Memory round trips copy a game object without its components.
    if (!transfer.HasOption(kMemoryRoundTrip))
        TransferComponentList(m_Component, transfer);

    TRANSFER(m_Layer);
    // A remap deals with object references, and a name holds none.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // The shared name goes through a plain string; read names carry the string label, not the
        // game object's.
        core::string name(GetName());
        transfer.Transfer(name, "m_Name");
        if constexpr (TransferFunction::IsReading())
        {
            // A converting read starts from the current name, so a missing field leaves it
            // unchanged; assigning is then skipped and the existing shared string stays.
            if (!TransferFunction::IsConvertingRead() || std::strcmp(name.c_str(), GetName()) != 0)
                m_Name.Assign(name.c_str(), kMemString);
        }
    }
    TRANSFER(m_Tag);
    TRANSFER(m_IsActive);
    // m_IsActive was just overwritten, so results based on the former activity have to count as
    // stale.
    if constexpr (TransferFunction::IsReading())
        NoteActivityInputsChanged();

    // Older files stored prefab assets inactive; they count as active now.
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Applied after m_IsActive has been read, or the stored value would overwrite it. Version
        // 3 is converted, version 4 keeps what it stored.
        if (transfer.IsVersionAtMost(3) && IsPersistent())
            m_IsActive = true;
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(GameObject)
