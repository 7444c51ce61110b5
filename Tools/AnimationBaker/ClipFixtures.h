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

// A walk as a muscle clip of kWalkLength seconds in dense curves sampled kWalkSampleRate times a
// second, so that a time on a sample reads its values exactly. From time 0 the body, kWalkHeight
// up, moves along x from the origin at kWalkSpeed and turns about y at kWalkTurnRate radians a
// second; the left foot stays planted at kWalkLeftFoot and the right one steps along x from
// kWalkRightFootStart at twice the body's speed; both feet keep the world's orientation. The foot
// goals are stored relative to the body, as a humanoid clip keeps them; without feet the clip
// holds the body's root curves alone, as a generic clip with root curves does. The stored start
// and stop values, the start body and feet and the pose change over the clip agree with the
// curves. Not looping; the runtime data lives in the clip's runtime allocator.
constexpr float kWalkLength = 2.0f;
constexpr float kWalkSampleRate = 10.0f;
constexpr float kWalkHeight = 1.0f;
constexpr float kWalkSpeed = 1.0f;
constexpr float kWalkTurnRate = 0.25f;
constexpr float kWalkLeftFoot[3] = {0.6f, 0.0f, -0.1f};
constexpr float kWalkRightFootStart[3] = {-0.4f, 0.0f, 0.1f};
void FillWalkClip(AnimationClip& clip, bool withFeet);

// Every clip fixture, native and swapped, named "AnimationClip.NAME".
std::vector<Fixture> BakeClipFixtures();
} // namespace animationbaker
