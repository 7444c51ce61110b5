/*
 * Maintains a controller's links to its users and its clips, and tells the users when the
 * controller is about to go away. Concrete assets supply the clip list that UpdateClipDependencies
 * links.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label)
    : NamedObject(label), m_Users(*this, kMemDynamicArray), m_ClipDependencies(*this, kMemDynamicArray)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    m_ClipDependencies.Clear();
    m_Users.Clear();
}

void RuntimeAnimatorController::NotifyUsers(const MessageDescriptor& message)
{
    MessagePayload data;
    m_Users.SendMessage(message, data);
}

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    // The message has to go out before the lists are cleared, since it travels over the user
    // links.
    NotifyUsers(kOnDidModifyAnimatorController);
    m_ClipDependencies.Clear();
    m_Users.Clear();
    Super::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::UpdateClipDependencies()
{
    // The loop walks a private copy, so linking cannot disturb the list being iterated.
    const Clips clips = GetAnimationClips();
    m_ClipDependencies.Clear();
    for (const PPtr<AnimationClip>& reference : clips)
    {
        Object* object = DereferenceInstanceID(reference.GetInstanceID());
        // References that resolve to nothing or to another class are skipped without a link.
        if (object != nullptr && IsDerivedFrom(*object, AnimationClip::kClassID))
            static_cast<AnimationClip*>(object)->LinkUser(m_ClipDependencies);
    }
}

template <class TransferFunction>
void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(RuntimeAnimatorController)
