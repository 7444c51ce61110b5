#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/RefCountedName.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// The game object: the named node of a scene with its components, layer, tag and active flag.

class Component;
class Transform;
class InitializeAfterLoadQueue;
class ReachableObjectMarker;

// The named node of a scene: an ordered list of components (the first of which is always its
// transform once the game object is consistent), a layer, a tag and an active flag. Whether it is
// active in the hierarchy depends on its own flag and on its parent's game object. It does not
// own its components; destroying them is the high-level destroy's business. Main thread.
class GameObject : public EditorExtension
{
    MIREL_DECLARE_OBJECT_CLASS(GameObject, EditorExtension, 1)

public:
    // One entry of the component list: the class id of the component's actual class and the
    // component. Stored by value so that queries walk one array.
    struct ComponentPair
    {
        ClassID classID;
        Component* component;
    };
    using Container = dynamic_array<ComponentPair>;

    // A node of one of the two circular lists of active game objects (tagged and untagged).
    // Unlinked when previous and next are null.
    struct ActiveListNode
    {
        ActiveListNode* previous = nullptr;
        ActiveListNode* next = nullptr;
        GameObject* owner = nullptr;

        bool IsLinked() const { return previous != nullptr; }
    };
    struct ActiveGameObjectLists
    {
        // Sentinels of the two circular lists.
        ActiveListNode tagged;
        ActiveListNode untagged;
    };

    // The cache value of an activity not yet computed.
    static constexpr uint8_t kActivityUnknown = 0xFF;
    static constexpr uint32_t kMaxLayer = 31;
    // The hide flags given to a component that a game object drops because it belongs to another.
    static constexpr uint32_t kDroppedComponentHideFlags = 61;

    explicit GameObject(MemoryLabel label);
    ~GameObject() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    void SetHideFlags(uint32_t flags) override;

    // Class init and clean-up: the active lists (and, at clean-up, the message system).
    static void InitializeClass();
    static void CleanupClass();
    static ActiveGameObjectLists* GetActiveGameObjectLists();

    // --- Components ---
    void AddComponentInternal(Component& component);
    // Appends the entry and sets the component's game object, nothing else.
    void AppendComponentEntry(Component& component);
    // Takes the entry out, detaches the component and tells the remaining components with
    // "OnDidRemoveComponent". The component is not destroyed.
    void RemoveComponentAtIndex(int index);
    int GetComponentIndex(const Component* component) const;
    Component* QueryComponentByClassId(ClassID classID) const;
    Component* QueryComponentDerivedFrom(ClassID classID) const;
    template <class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentDerivedFrom(T::kClassID));
    }
    // The first Transform or RectTransform, or null.
    Transform* GetTransformPtr() const;
    Transform& GetTransform() const { return *GetTransformPtr(); }
    int CountDerivedComponents(ClassID classID) const;
    Component* FindConflictingComponent(ClassID classID) const;
    void WillDestroyGameObject();
    // Marks every component for the collection of unused assets.
    void MarkComponentsReachable(ReachableObjectMarker& marker) const;
    bool IsDestroying() const { return m_IsDestroying; }

    int GetComponentCount() const { return int(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const { return *m_Component[index].component; }
    ClassID GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    const Container& GetComponentContainer() const { return m_Component; }
    // For loading and repairs: the raw list, which the caller edits next; remembered searches are
    // dropped.
    Container& GetComponentContainerInternal()
    {
        NoteComponentSearchesChanged();
        return m_Component;
    }

    // --- Remembered component searches ---
    // The scripting layer's searches of one game object by a searched class are remembered here
    // for a few classes at a time, as the set of matching entries of the component list. Every
    // change that could alter any answer (a component list edited, a script component given
    // another script or none, the scripting class ids remade) moves one shared generation on,
    // which drops every remembered answer at once. Main thread only; other threads search afresh.
    static constexpr int kRememberedSearchSlots = 4;
    // Game objects with more components are searched afresh.
    static constexpr int kRememberedSearchMaxComponents = 32;
    static uint32_t GetComponentSearchGeneration();
    static void NoteComponentSearchesChanged();
    // The entries (bit i for entry i) that matched the searched class under the generation, when
    // remembered.
    bool RecallComponentSearch(const void* searched, uint32_t generation, uint32_t& matches) const;
    void RememberComponentSearch(const void* searched, uint32_t generation, uint32_t matches) const;

    // Keeps one transform at index 0, merging and destroying any further ones; adds a Transform
    // when there is none. Returns the number of transforms found.
    int EnsureUniqueTransform(bool keepNewer, bool allowPersistent);

    // --- Activity ---
    bool IsActiveInHierarchy();
    bool IsSelfActive() const { return m_IsActive; }
    bool IsActivating() const { return m_IsActivating; }
    void Activate();
    void Deactivate(uint32_t deactivationMode);
    void SetActive(bool active);
    void ActivateHierarchy(uint32_t deactivationMode);
    // Re-evaluates the activity after a parent change, when it has been computed before.
    void RefreshActivation();
    // The same; true when a pass ran over the whole hierarchy below and the activity inputs'
    // version stood still meanwhile (see below).
    bool RefreshActivationOfHierarchy();
    // Moves on whenever something an activity is computed from changes outside an activation
    // pass: an active flag, a parent link, the transform entry, persistence, a cache reset, or a
    // pass refused part-way. Right after a pass over a hierarchy every activity below is what a
    // new pass would compute, so while the version stands still a further refresh there changes
    // nothing; the transform's parent-change spread relies on it to refresh each subtree once.
    // Any thread may note a change (loading threads link the objects they read).
    static uint32_t GetActivityInputsVersion();
    static void NoteActivityInputsChanged();
    void UpdateActiveNode();
    uint8_t GetActivityCache() const { return m_ActiveCache; }

    // --- Layer, tag, settings ---
    uint32_t GetLayer() const { return m_Layer; }
    // Refused (and logged) for 32 and above.
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    void CopySettingsFrom(const GameObject& other);
    const RefCountedName& GetNameObject() const { return m_Name; }

    // --- Messages ---
    // Calls, for every component whose class supports the message, that class's handler; the
    // list's length is re-read after every call.
    void SendMessage(const MessageDescriptor& message, MessagePayload& data);
    void SendMessage(const MessageDescriptor& message)
    {
        MessagePayload none;
        SendMessage(message, none);
    }
    bool WillHandleMessage(const MessageDescriptor& message) const;
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();

    const ActiveListNode& GetActiveListNode() const { return m_ActiveNode; }

private:
    void ActivateHierarchyPass(uint32_t deactivationMode, InitializeAfterLoadQueue& queue);
    void UnlinkActiveNode();

    Container m_Component;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
    uint8_t m_ActiveCache = kActivityUnknown;
    bool m_IsDestroying = false;
    bool m_IsActivating = false;
    uint32_t m_SupportedMessages = 0;
    RefCountedName m_Name;
    ActiveListNode m_ActiveNode;

    struct RememberedSearch
    {
        const void* searched = nullptr;
        uint32_t generation = 0;
        uint32_t matches = 0;
    };
    mutable RememberedSearch m_RememberedSearches[kRememberedSearchSlots];
    mutable uint8_t m_NextRememberedSearch = 0;
};
