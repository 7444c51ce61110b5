#pragma once

// The controller fixtures of the animation baker: blend tree nodes of every blend type with the
// data an authoring tool precomputes for them, and controller constants exercising layers, states,
// transitions, conditions, selectors and blend trees. Every part is allocated on its own, so a tree
// can be released with DestroyBlendTree.

#include "Runtime/Veltrin/ControllerConstant.h"

#include <cstdint>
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
} // namespace animationbaker
