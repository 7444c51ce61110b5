#pragma once

// The internal calls of the managed AnimationCurve ("MirelEngine.AnimationCurve::..."), a
// pointer holder that owns one native curve: creation with its keys (invalid keys dropped, the
// rest sorted by time), release, evaluation, and adding, moving, removing and reading keys. A
// released or missing curve raises NullReferenceException "GetRef"; a key index out of range
// raises IndexOutOfRangeException with the call's name.
void RegisterAnimationCurveBindings();
