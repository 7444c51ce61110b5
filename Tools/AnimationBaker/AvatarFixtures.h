#pragma once

// The avatar fixtures of the animation baker: a humanoid rig (the 24 human bones and 30 finger
// bones under a root, with an extra prop node, every axis type, the default masses, hands, a handle
// and colliders), a generic ten-node rig carrying root motion on node 3, the avatar constants of
// both, and constants in the older stored layouts (version 1: the avatar skeleton under its old
// name, no root motion skeleton; version 2: a humanoid without its reverse index array), each
// written with its own type tree.

#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

#include <string>
#include <vector>

namespace animationbaker
{
constexpr uint32_t kGenericRigNodeCount = 10;
constexpr int32_t kGenericRootMotionBone = 3;

// The human skeleton: human bones and finger bones, parents first, named "Hips" ... and
// "LeftHand.Thumb.Proximal" ..., one axes record per node with the axis types 0 to 3 in turn.
veltrin::Skeleton* BuildHumanSkeleton(veltrin::memory::Allocator& allocator);
// The human description of that skeleton, with its pose.
veltrin::human::Human* BuildHuman(veltrin::memory::Allocator& allocator);
// "Root", then the human skeleton's nodes, then "Prop" under the right hand.
veltrin::Skeleton* BuildHumanoidAvatarSkeleton(veltrin::memory::Allocator& allocator);
veltrin::AvatarConstant* BuildHumanoidAvatar(veltrin::memory::Allocator& allocator);
// A chain of ten nodes with root motion on node 3, evaluated on the first four.
veltrin::AvatarConstant* BuildGenericAvatar(veltrin::memory::Allocator& allocator);

struct OldAvatarFixture
{
    std::string name;
    int version = 0;
    TypeTree tree;
    dynamic_array<uint8_t> native;
    dynamic_array<uint8_t> swapped;
};
// "AvatarConstant.Version1" (the generic rig) and "AvatarConstant.Version2" (the humanoid rig).
std::vector<OldAvatarFixture> BakeOldAvatarFixtures();
// "AvatarConstant.Generic" and "AvatarConstant.Humanoid", native and swapped.
std::vector<Fixture> BakeAvatarFixtures();
} // namespace animationbaker
