#include "Tests/Runtime/Dynamics/OldColliderLayouts.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Math/MathTransfers.h"

template <class TransferFunction>
void OldBoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(material, "m_Material");
    transfer.Transfer(isTrigger, "m_IsTrigger");
    transfer.Transfer(enabled, "m_Enabled");
    transfer.Align();
    transfer.SetVersion(1);
    StoredVector3f<> storedExtents{&extents};
    transfer.Transfer(storedExtents, "m_Extents");
    StoredVector3f<> storedCenter{&center};
    transfer.Transfer(storedCenter, "m_Center");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldBoxCollider)

template <class TransferFunction>
void OldRigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(mass, "m_Mass");
    transfer.Transfer(drag, "m_Drag");
    transfer.Transfer(angularDrag, "m_AngularDrag");
    transfer.Transfer(useGravity, "m_UseGravity");
    transfer.Transfer(isKinematic, "m_IsKinematic");
    transfer.Transfer(interpolate, "m_Interpolate");
    transfer.Transfer(freezeRotation, "m_FreezeRotation");
    transfer.Align();
    transfer.Transfer(collisionDetection, "m_CollisionDetection");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldRigidbody)
