/*
 * Gathers the component types in a local table, copies them into a managed array on the first call
 * and keeps that array in a static field, which answers later calls.
 */
#include "Game/UI/TypeListHolder.h"

#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/ParticleSystem.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "ScriptAPI/Graphics/Skybox.h"
#include "ScriptAPI/Graphics/SpriteRenderer.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/ConfigurableJoint.h"
#include "ScriptAPI/Physics/HingeJoint.h"
#include "ScriptAPI/Physics/Joint.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "ScriptAPI/Physics/WheelCollider.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

Ref<System::TypeArrayOf<System::Type>> TypeListHolder::GetTypes()
{
    // Callers get the shared array itself, not a copy, so an item changed by one of them is
    // changed for all later ones.
    if (!types.IsNull())
        return types;
    const Ref<System::Type> listed[] = {
        SR::TypeOf<ME::Transform>(),         SR::TypeOf<ME::RectTransform>(),   SR::TypeOf<ME::MeshFilter>(),
        SR::TypeOf<ME::Renderer>(),          SR::TypeOf<ME::MeshRenderer>(),    SR::TypeOf<ME::SkinnedMeshRenderer>(),
        SR::TypeOf<ME::SpriteRenderer>(),    SR::TypeOf<ME::Camera>(),          SR::TypeOf<ME::Skybox>(),
        SR::TypeOf<ME::Animator>(),          SR::TypeOf<ME::ParticleSystem>(),  SR::TypeOf<ME::Rigidbody>(),
        SR::TypeOf<ME::Collider>(),          SR::TypeOf<ME::BoxCollider>(),     SR::TypeOf<ME::SphereCollider>(),
        SR::TypeOf<ME::CapsuleCollider>(),   SR::TypeOf<ME::MeshCollider>(),    SR::TypeOf<ME::WheelCollider>(),
        SR::TypeOf<ME::Joint>(),             SR::TypeOf<ME::HingeJoint>(),      SR::TypeOf<ME::ConfigurableJoint>(),
        SR::TypeOf<ME::Canvas>(),            SR::TypeOf<ME::CanvasRenderer>(),
    };
    // A type added or removed needs the same change to kTypeCount; otherwise the build stops here,
    // before the loop below could run past the table or leave types out.
    static_assert(std::size(listed) == kTypeCount);
    Ref<System::TypeArrayOf<System::Type>> made = System::TypeArrayOf<System::Type>::New(kTypeCount);
    for (int32_t i = 0; i < kTypeCount; ++i)
        (*made)[i] = listed[i];
    // Stored only after the loop has filled it, so the field holds either null or a complete
    // array. The check and this store take no lock, hence the main-thread rule.
    types = made;
    return types;
}

} // namespace Game
