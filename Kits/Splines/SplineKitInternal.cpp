/*
 * Each call builds a fresh curve with equal end keys, so editing one caller's result leaves the
 * others' curves alone.
 */
#include "Kits/Splines/SplineKitInternal.h"

namespace Kits::Splines
{
Mirel::ScriptRuntime::Ref<MirelEngine::AnimationCurve> FlatCurve(float value)
{
    Mirel::ScriptRuntime::Ref<MirelEngine::AnimationCurve> curve(
        Mirel::ScriptRuntime::New<MirelEngine::AnimationCurve>());
    curve->AddKey(MirelEngine::KeyframeCtor(0.0f, value));
    curve->AddKey(MirelEngine::KeyframeCtor(1.0f, value));
    return curve;
}
} // namespace Kits::Splines
