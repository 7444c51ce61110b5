/*
 * Settles an audio component's automatic velocity mode by walking up the transform chain in search
 * of a rigid body.
 */
#include "Runtime/Audio/AudioBehaviour.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr ClassID kRigidbodyClassID = 54;
} // namespace

void AudioBehaviour::ResolveVelocityUpdateMode(VelocityUpdateMode& mode)
{
    // Without a game object auto stays, so a later call can still decide.
    if (mode != kVelocityUpdateAuto || GetGameObjectPtr() == nullptr)
        return;
    mode = kVelocityUpdateDynamic;
    for (Transform* t = &GetGameObject().GetTransform(); t != nullptr; t = t->GetParent())
    {
        if (t->GetGameObject().QueryComponentByClassId(kRigidbodyClassID) != nullptr)
        {
            mode = kVelocityUpdateFixed;
            return;
        }
    }
}
