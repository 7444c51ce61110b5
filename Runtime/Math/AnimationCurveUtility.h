#pragma once

#include "Runtime/Math/AnimationCurve.h"

// The curve operations used when a clip is made from a time range of another clip: cutting, loop
// closing, seam tangents and rotation hemispheres. Each works per component for vector and
// rotation curves. They edit the curves they are given and share nothing, so any thread may use
// them on curves it owns.

// A key at time inside the segment [left, right], with the segment's value and tangent there.
template <class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, float time);

// The part of source between start and end, shifted so that start becomes time 0; false when the
// result is empty.
template <class T>
bool ExtractCurveSection(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float start,
                         float end);

// Repeats the first key at time and smooths both ends across the loop seam.
template <class T>
void AddLoopClosingKey(AnimationCurveTpl<T>& curve, float time);

// Sets both slopes of keys[index] from its neighbours, wrapping around the ends. bias -1 takes the
// slope from the previous key only, 1 from the next key only.
template <class T>
void RecalculateSmoothTangent(AnimationCurveTpl<T>& curve, int index, float bias);

// Keeps the last key on the hemisphere of the key before it, so interpolation takes the short way.
void EnsureQuaternionContinuity(AnimationCurveQuat& curve);
