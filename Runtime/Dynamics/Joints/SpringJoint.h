#pragma once

#include "Runtime/Dynamics/Joints/Joint.h"

// The spring joint, which keeps two anchor points within a distance range through a spring.

namespace Mirel
{

// Keeps the distance between the two anchor points within [m_MinDistance, m_MaxDistance] through
// a spring and damper, over a kit distance joint made once and kept across Create calls. Only the
// anchor positions matter; the axis is not stored. Main thread only.
class SpringJoint : public Joint
{
    MIREL_DECLARE_OBJECT_CLASS(SpringJoint, Joint, 145)

public:
    explicit SpringJoint(MemoryLabel label);
    ~SpringJoint() override;

    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Create() override;

    // These are applied by the next Create.
    void SetSpring(float spring) { m_Spring = spring; }
    void SetDamper(float damper) { m_Damper = damper; }
    void SetMinDistance(float distance) { m_MinDistance = distance; }
    void SetMaxDistance(float distance) { m_MaxDistance = distance; }
    void SetTolerance(float tolerance) { m_Tolerance = tolerance; }
    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    float GetTolerance() const { return m_Tolerance; }

private:
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    float m_Spring = 0.0f;
    float m_Damper = 0.0f;
    float m_Tolerance = 0.0f;
};

} // namespace Mirel
