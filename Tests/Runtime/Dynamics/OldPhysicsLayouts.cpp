#include "Tests/Runtime/Dynamics/OldPhysicsLayouts.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Math/MathTransfers.h"

template <class TransferFunction>
void OldPhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    StoredVector3f<> stored{&gravity};
    transfer.Transfer(stored, "m_Gravity");
    transfer.Transfer(material, "m_DefaultMaterial");
    transfer.Transfer(bounce, "m_BounceTreshold");
    transfer.Transfer(sleep, "m_SleepThreshold");
    transfer.Transfer(offset, "m_DefaultContactOffset");
    transfer.Transfer(iterations, "m_SolverIterationCount");
    transfer.Transfer(raycastsHitTrigger, "m_RaycastsHitTrigger");
    transfer.Transfer(adaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    transfer.Transfer(matrix, "m_LayerCollisionMatrix");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldPhysicsManager)

template <class TransferFunction>
void OldPhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(dynamicFriction);
    TRANSFER(staticFriction);
    TRANSFER(bouncyness);
    TRANSFER(frictionCombine);
    TRANSFER(bounceCombine);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldPhysicMaterial)
