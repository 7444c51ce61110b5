#pragma once

#include "Runtime/Dynamics/Joints/Joint.h"

// The fixed joint, which welds two bodies (or a body and the world) together.

namespace Mirel
{

// Welds the two bodies (or a body and the world) in the relative pose they have when the frames are
// computed, over a kit fixed joint made once and kept across Create calls. Stores no anchors or
// axis: the frames sit at the own body's origin. Main thread only.
class FixedJoint : public Joint
{
    MIREL_DECLARE_OBJECT_CLASS(FixedJoint, Joint, 138)

public:
    explicit FixedJoint(MemoryLabel label);
    ~FixedJoint() override;

    void ResetToDefaults() override;
    void Create() override;
};

} // namespace Mirel
