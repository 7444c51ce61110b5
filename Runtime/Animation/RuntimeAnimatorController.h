#pragma once

// The abstract base of the controller assets an animator plays. It keeps two link lists: the
// animators and controller playables that use it, told "OnDidModifyAnimatorController" when it
// changes or goes away, and the clips it uses, whose changes reach it. The compiled controller, its
// clips, names and behaviours come from the concrete asset. Main thread.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectUserList.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
#include <utility>
#include <vector>

class AnimationClip;
struct ClipSetBindings;

namespace veltrin::animation
{
struct ControllerConstant;
}

// The stored class of the behaviours' references (the script component lives above this library).
struct StateMachineBehaviourClass
{
    static const char* GetClassStringStatic() { return "MonoBehaviour"; }
};
using StateMachineBehaviourReference = PPtr<StateMachineBehaviourClass>;

// A state of a layer; a new key names none.
struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;

    static const char* GetTypeString() { return "StateKey"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

// m_Count consecutive behaviour indices from m_StartIndex.
struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// The ranges of the states, stored under a map's type names but kept, read and written in their own
// order (never sorted).
struct StateMachineBehaviourRanges : std::vector<std::pair<StateKey, StateRange>>
{
};

template <>
struct SerializeTraits<StateMachineBehaviourRanges>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return 4; }
    template <class TransferFunction>
    static void Transfer(StateMachineBehaviourRanges& data, TransferFunction& transfer)
    {
        transfer.TransferArray(static_cast<std::vector<std::pair<StateKey, StateRange>>&>(data), kNoTransferFlags);
    }
};

// Which behaviours belong to which state: ranges into the index list, each index a position in the
// controller's behaviour list.
struct StateMachineBehaviourVectorDescription
{
    StateMachineBehaviourRanges m_StateMachineBehaviourRanges;
    std::vector<uint32_t> m_StateMachineBehaviourIndices;

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class RuntimeAnimatorController : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject, 93)

public:
    using Clips = std::vector<PPtr<AnimationClip>>;
    using Behaviours = std::vector<StateMachineBehaviourReference>;
    using ClipOverrides = std::vector<std::pair<PPtr<AnimationClip>, PPtr<AnimationClip>>>;

    explicit RuntimeAnimatorController(MemoryLabel label);
    ~RuntimeAnimatorController() override;

    // Tells every user, then drops every link.
    void CleanupBeforeDestroy() override;

    // The compiled controller; null before it is built.
    virtual const veltrin::animation::ControllerConstant* GetAsset() const = 0;
    // The value set bound from the controller's clips; null until built.
    virtual const ClipSetBindings* GetAnimationSetBindings() const = 0;
    virtual const Clips& GetAnimationClipsNoCopy() const = 0;
    // A new copy of the clip list.
    virtual Clips GetAnimationClips() const = 0;
    // The text of a name id; "" when it has none.
    virtual core::string StringFromID(uint32_t id) const = 0;
    virtual const Behaviours& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const = 0;
    // The clip pairs the evaluation swaps; none here.
    virtual const ClipOverrides* GetClipOverrides() const { return nullptr; }
    // Links this controller with every clip of its list that resolves, dropping earlier links.
    virtual void UpdateClipDependencies();

    // Sends the message to every user.
    void NotifyUsers(const MessageDescriptor& message);
    // Links a user's list (an animator's, a controller playable's) with this controller's, both ways.
    void LinkUser(ObjectUserList& other) { m_Users.AddUser(other); }
    ObjectUserList& GetUsers() { return m_Users; }
    const ObjectUserList& GetClipDependencies() const { return m_ClipDependencies; }

private:
    ObjectUserList m_Users;
    ObjectUserList m_ClipDependencies;
};

template <class TransferFunction>
void StateMachineBehaviourVectorDescription::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
    transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
}
