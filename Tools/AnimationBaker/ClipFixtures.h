#pragma once

// The clip asset fixtures of the animation baker: one clip per kind of curve (float, position,
// rotation, scale, object reference), one with events, one with compressed rotations and one with
// a muscle clip, each written through the write transfer in native order and byte-swapped; and
// records in the older stored layouts (versions 4 and 5), written with their own type trees.

#include "Runtime/Animation/AnimationClip.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

#include <string>
#include <vector>

namespace animationbaker
{
// The named clip fixture filled into the clip: "Float", "Position", "Rotation", "Scale", "PPtr",
// "Events", "Compressed", "MuscleClip". False for an unknown name.
bool FillFixtureClip(const std::string& name, AnimationClip& clip);
std::vector<std::string> FixtureClipNames();

// The stored clip, native order.
dynamic_array<uint8_t> WriteClip(AnimationClip& clip);
void BuildClipTree(AnimationClip& clip, TypeTree& tree);

// A clip record in an older layout: version 4 (an animator curve "MotionQ.w", "m_AnimationType"
// 2 with "m_Legacy" stored true) or version 5 (no "m_AnimationType", compressed), both with the
// compression flag under its old name "m_UseCompression" and an animator curve "motionQ.w" beside.
struct OldClipFixture
{
    std::string name;
    TypeTree tree;
    dynamic_array<uint8_t> native;
    dynamic_array<uint8_t> swapped;
};
std::vector<OldClipFixture> BakeOldClipFixtures();

// Every clip fixture, native and swapped, named "AnimationClip.NAME".
std::vector<Fixture> BakeClipFixtures();
} // namespace animationbaker
