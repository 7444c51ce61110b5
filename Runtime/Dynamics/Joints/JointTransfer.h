#pragma once

// The stored runs of the joint base, for the joint kinds' transfers. Only the joint sources of
// this folder include it.
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Dynamics/Joints/Joint.h"
#include "Runtime/Dynamics/Joints/JointSettings.h"
#include "Runtime/Math/MathTransfers.h"

namespace Mirel
{

// m_GameObject, m_ConnectedBody, then (with anchors) m_Anchor, m_Axis (with the axis),
// m_AutoConfigureConnectedAnchor (aligned) and m_ConnectedAnchor.
template <class TransferFunction>
void Joint::TransferFirstRun(TransferFunction& transfer, bool withAxis, bool withAnchors)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
    if (!withAnchors)
        return;
    StoredVector3f<> anchor{&m_Anchor};
    transfer.Transfer(anchor, "m_Anchor");
    if (withAxis)
    {
        StoredVector3f<> axis{&m_Axis};
        transfer.Transfer(axis, "m_Axis");
    }
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    StoredVector3f<> connectedAnchor{&m_ConnectedAnchor};
    transfer.Transfer(connectedAnchor, "m_ConnectedAnchor");
}

// m_BreakForce, m_BreakTorque, m_EnableCollision, m_EnablePreprocessing; no alignment after the
// last byte inside the joint.
template <class TransferFunction>
void Joint::TransferSecondRun(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
}

} // namespace Mirel
