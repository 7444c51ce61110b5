#pragma once

#include "Tools/ContentBuilder/ContentSourceReader.h"

#include <string>

// Generic animation baked by the content builder (over the animation baker's builders,
// Tools/AnimationBaker/GenericAnimation.h), given beside an object's fields as "animation".
//
// An "AnimationClip": constant local positions or scales of transforms below the animator that
// plays it, looping over its length in seconds,
//   "animation": {"length": 1,                                                (optional: 1)
//                 "curves": [{"path": "Spin", "property": "localScale", "value": [0.9, 0.1, 0.05]}]}
// with "property" "localPosition" or "localScale" and "path" the transform's path below the
// animator ("Arm/Hand").
//
// An "AnimatorController": one layer whose one state plays a 1D blend tree over one float
// parameter,
//   "animation": {"parameter": "speed", "state": "Spin", "layer": "Base Layer",  (layer optional)
//                 "blendTree": [{"clip": "WheelRest", "threshold": 0}, {"clip": "WheelSpin", "threshold": 1}]}
// each child naming an "AnimationClip" of the same file, the thresholds ascending. The controller's
// clip list ("m_AnimationClips") is made from the children, each clip once in the order it first
// appears; its other stored fields come from the constant.
//
// Set after the object's fields were read back, like a mesh's geometry. Throws ContentError with
// `where`.
void ApplyAnimationClipSource(Object& clip, const ContentJson& animation, const std::string& where);
void ApplyAnimatorControllerSource(Object& controller, const ContentJson& animation, const FileSource& file,
                                   const std::string& where);
