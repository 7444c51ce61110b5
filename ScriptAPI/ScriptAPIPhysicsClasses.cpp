#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/Collision.h"
#include "ScriptAPI/Physics/ConfigurableJoint.h"
#include "ScriptAPI/Physics/HingeJoint.h"
#include "ScriptAPI/Physics/Joint.h"
#include "ScriptAPI/Physics/JointRecords.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/Physics2D.h"
#include "ScriptAPI/Physics/Physics2DRecords.h"
#include "ScriptAPI/Physics/RaycastHit.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "ScriptAPI/Physics/WheelCollider.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

void RegisterScriptAPIPhysicsClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Physics: bodies and colliders.
    RegisterClass<Rigidbody>(image);
    RegisterClass<Collider>(image);
    // Physics: the queries and their records, the collision records.
    Mirel::ScriptRuntime::RegisterEnum<QueryTriggerInteraction>(image);
    RegisterClass<RaycastHit>(image);
    RegisterClass<Physics>(image);
    RegisterClass<ContactPoint>(image);
    RegisterClass<Collision>(image);
    RegisterClass<CollisionContactEnumerator>(image);
    RegisterClass<ControllerColliderHit>(image);

    // Physics: the body's enumerations, the collider shapes, the joints and their records.
    Mirel::ScriptRuntime::RegisterEnum<ForceMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<RigidbodyConstraints>(image);
    RegisterClass<BoxCollider>(image);
    RegisterClass<SphereCollider>(image);
    RegisterClass<CapsuleCollider>(image);
    RegisterClass<MeshCollider>(image);
    RegisterClass<WheelCollider>(image);
    RegisterClass<Joint>(image);
    RegisterClass<HingeJoint>(image);
    RegisterClass<ConfigurableJoint>(image);
    RegisterClass<JointMotor>(image);
    RegisterClass<JointDrive>(image);

    // 2D physics: the body, the collider base, the queries and the records they hand to scripts.
    RegisterClass<Rigidbody2D>(image);
    RegisterClass<Collider2D>(image);
    RegisterClass<RaycastHit2D>(image);
    RegisterClass<ContactPoint2D>(image);
    RegisterClass<Collision2D>(image);
}
} // namespace MirelEngine
