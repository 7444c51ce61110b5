#pragma once

// The controller fixtures of the animation baker: blend tree nodes of every blend type with the
// data an authoring tool precomputes for them, and controller constants exercising layers, states,
// transitions, conditions, selectors and blend trees. Every part is allocated on its own, so a tree
// can be released with DestroyBlendTree.

#include "Runtime/Veltrin/ControllerConstant.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

#include <cstdint>
#include <string>
#include <vector>

namespace animationbaker
{
using veltrin::animation::BlendTreeConstant;
using veltrin::animation::BlendTreeNodeConstant;
using veltrin::animation::Vector2f;

// A leaf playing clip index clip.
BlendTreeNodeConstant* BuildLeafNode(veltrin::memory::Allocator& allocator, uint32_t clip, float duration = 1.0f,
                                     float cycleOffset = 0.0f, bool mirror = false);
// An inner node over parameter id parameter, one threshold per child (ascending).
BlendTreeNodeConstant* Build1dNode(veltrin::memory::Allocator& allocator, uint32_t parameter, const std::vector<uint32_t>& children,
                                   const std::vector<float>& thresholds);
// An inner 2D node of the blend type over parameters x and y, one position per child. The
// magnitudes, pair vectors, inverse average magnitudes and neighbour lists (every other child) are
// computed here as an authoring tool would: cartesian pairs hold p[j] - p[i] and 1 / |p[j] - p[i]|²;
// directional pairs hold the signed angle from p[i] to p[j] and the magnitude change scaled by
// 1 / the pair's average magnitude.
BlendTreeNodeConstant* Build2dNode(veltrin::memory::Allocator& allocator, uint32_t blendType, uint32_t x, uint32_t y,
                                   const std::vector<uint32_t>& children, const std::vector<Vector2f>& positions);
// An inner direct node: one parameter id per child (0xFFFFFFFF for none).
BlendTreeNodeConstant* BuildDirectNode(veltrin::memory::Allocator& allocator, const std::vector<uint32_t>& children,
                                       const std::vector<uint32_t>& parameters, bool normalized);
BlendTreeConstant* BuildBlendTree(veltrin::memory::Allocator& allocator, const std::vector<BlendTreeNodeConstant*>& nodes);

// The layered controller: three layers over two state machines.
//
// Parameters (kind, index within kind, default): floats "Speed" 0 (0.5), "X" 1, "Y" 2, "W0" 3 (1),
// "W1" 4, "Cycle" 5, "SpeedScale" 6 (1); int "Mode" 0; bools and triggers share one numbering:
// bool "Grounded" 0 (true), trigger "Jump" 1, trigger "Wave" 2, bool "Mirror" 3.
//
// Layers: 0 "Base Layer" (machine 0, motion set 0, override, weight 1, the whole body); 1 "Additive"
// (machine 1, additive, weight 0.5, a skeleton mask, no IK pass); 2 "Synced" (machine 0 again as
// motion set 1, override, weight 0.75, affects timing, a partial body mask).
//
// Machine 0 (two motion sets, default state Idle), its states by index, each with the tree of
// motion set 0 (motion set 1: a single leaf of clip 9 where noted, else none):
//   0 "Idle"     1D over Speed, thresholds 0, 1, 2 on clips 0, 1, 2; loops, cycle offset 0.25; set 1.
//   1 "Move"     simple directional over X, Y: (0,0) clip 3, (0,1) 4, (1,0) 5, (0,-1) 6, (-1,0) 7.
//   2 "Strafe"   freeform directional over X, Y: (0,0) clip 0, (0,1) 4, (1,0) 5, (-1,0) 6; set 1.
//   3 "Aim"      freeform cartesian over X, Y: (0,0) clip 1, (1,0) 2, (0,1) 3.
//   4 "Layered"  direct over W0, W1 (normalised): clip 7 and a 1D over Speed (0, 1 on clips 0, 1).
//   5 "Jump"     clip 8 at duration 1; speed 1.5 scaled by SpeedScale, mirror from Mirror, cycle
//                offset from Cycle; no IK on feet; tag "Air" (Idle and Move: "Ground"); set 1.
// Transitions, in list order (duration 0.25 unless given):
//   Idle:    0 -> Move when Speed > 0.5; interrupted by the destination.
//   Move:    0 -> Idle when Speed < 0.1, exit time 0.75; interrupted by the source.
//            1 -> Strafe when Mode == 1, fixed duration 0.2 s.
//            2 -> Aim when Mode != 0 and Grounded; interrupted by source then destination.
//   Strafe:  0 -> Layered when Grounded is false, duration 0; destination then source.
//   Aim:     0 -> Idle on exit time 1 alone; may transition to itself.
//   Layered: 0 -> the exit selector (selector 1), exit time 0.9.
//   Jump:    0 -> Idle, exit time 0.8, duration 0.1, offset 0.25.
//   any state: 0 -> Jump when Jump and Grounded, no ordered interruption.
//              1 -> the entry selector (selector 0) when Wave.
// Selectors: 0 entry ("Base Layer"): -> Move when Mode == 2, -> Idle always. 1 exit
// ("Base Layer.Exit"): -> the entry selector always.
//
// Machine 1 (one motion set): 0 "Breathe" (1D over Speed, 0 and 1 on clips 10, 11; loops), 1 "Wave"
// (clip 12). Breathe -> Wave when Wave; Wave -> Breathe on exit time 1. Entry selector: -> Breathe.
//
// States are named "<layer>.<state>" in their full paths ("Base Layer.Idle", "Additive.Wave");
// every identifier is the CRC-32 of its name.
constexpr uint32_t kLayeredControllerClipCount = 13;
veltrin::ControllerConstant* BuildLayeredController(veltrin::memory::Allocator& allocator);

// The layered controller in older stored layouts, each with its own type tree: the layers under
// their older name "m_HumanLayerArray", blend tree nodes of version 1 (1D thresholds on the node)
// and states of version 2 ("ControllerConstant.StateVersion2": clip ids mapped through leaf infos)
// or version 1 ("ControllerConstant.StateVersion1": the same, and state cycle offsets stored but
// dropped on reading). Both read back through the converting read as the layered controller, the
// version 1 form with every state's cycle offset 0.
struct OldControllerFixture
{
    std::string name;
    int stateVersion = 0;
    TypeTree tree;
    dynamic_array<uint8_t> native;
    dynamic_array<uint8_t> swapped;
};
std::vector<OldControllerFixture> BakeOldControllerFixtures();
} // namespace animationbaker
