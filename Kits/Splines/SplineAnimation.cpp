/*
 * Evaluates and edits keyed vectors, and keys the knots of a whole spline over time. The track has
 * two separate stores: times with three points per key, read by GetVector3, and key objects with
 * tangents, read by GetVector through cached cubic coefficients. The spline animation holds one
 * set of curves per knot, matched by index, and adds, moves or removes a key in all sets together.
 * Because of that, the first curve of the first knot can answer for the number and times of the
 * keys.
 */
#include "Kits/Splines/SplineAnimation.h"

#include "Kits/Splines/Spline.h"
#include "ScriptAPI/Animation/AnimationCurve.h"

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

int32_t DavoVector3Track::KeyCount() const
{
    if (keyTimes.IsNull() || keyPoints.IsNull())
        return 0;
    const int32_t byPoints = keyPoints->GetLength() / 3;
    // The shorter array decides, so the readers never index past either: 4 times with 10 points
    // make 3 keys.
    return keyTimes->GetLength() < byPoints ? keyTimes->GetLength() : byPoints;
}

ME::Vector3 DavoVector3Track::GetVector3(float time)
{
    const int32_t n = KeyCount();
    if (n == 0)
        return ME::Vector3Zero();
    const float* times = keyTimes->Data();
    const ME::Vector3* p = keyPoints->Data();
    // Times outside the keys hold the first or last value.
    if (time <= times[0])
        return p[0];
    if (time >= times[n - 1])
        return p[3 * (n - 1)];
    int32_t k = 0;
    // k stops at n - 2 so that k + 1 is still a key.
    while (k + 2 < n && time >= times[k + 1])
        ++k;
    const float span = times[k + 1] - times[k];
    const float t = span > 0.0f ? (time - times[k]) / span : 0.0f;
    const float s = 1.0f - t;
    // A key's three points are its value, its in handle and its out handle. The cubic therefore
    // uses value k, out handle k, in handle k + 1 and value k + 1.
    return p[3 * k] * (s * s * s) + p[3 * k + 2] * (3.0f * s * s * t) + p[3 * (k + 1) + 1] * (3.0f * s * t * t) +
           p[3 * (k + 1)] * (t * t * t);
}

void DavoVector3Track::Scale(float factor)
{
    Scale(ME::Vector3{factor, factor, factor});
}

void DavoVector3Track::Scale(ME::Vector3 factors)
{
    // Handles are stored as absolute points, so they are scaled along with the values; Move and
    // Rotate treat them the same way.
    for (int32_t i = 0; i < 3 * KeyCount(); ++i)
        (*keyPoints)[i] = ME::Vector3Scale((*keyPoints)[i], factors);
}

void DavoVector3Track::Move(ME::Vector3 offset)
{
    for (int32_t i = 0; i < 3 * KeyCount(); ++i)
        (*keyPoints)[i] = (*keyPoints)[i] + offset;
}

void DavoVector3Track::Rotate(const ME::Matrix4x4& matrix)
{
    // The full point transform is used, so a translation in the matrix applies as well as its
    // rotation.
    for (int32_t i = 0; i < 3 * KeyCount(); ++i)
        (*keyPoints)[i] = matrix.Matrix4x4MultiplyPoint3x4((*keyPoints)[i]);
}

void DavoVector3Track::ComputeBezierCoefficients()
{
    for (int32_t i = 0; i + 1 < keys->GetLength(); ++i)
    {
        VectorKey& k0 = *(*keys)[i];
        const VectorKey& k1 = *(*keys)[i + 1];
        // A third of the interval turns tangents into Bezier handles. inTangent is added, so it
        // points back towards the earlier key. Over one unit of time from 0 to 3, scaled tangents
        // of 3 and -3 give p1 = 1 and p2 = 2, hence a = 0, b = 0 and c = 3: a straight line.
        const float d = ((*times)[i + 1] - (*times)[i]) / 3.0f;
        const ME::Vector3 p1 = k0.value + (k0.outTangent * TicksPerSecond) * d;
        const ME::Vector3 p2 = k1.value + (k1.inTangent * TicksPerSecond) * d;
        // The coefficients sit on the key that starts the segment, so the last key gets none.
        k0.a = k1.value + (p1 - p2) * 3.0f - k0.value;
        k0.b = ((p2 - p1 * 2.0f) + k0.value) * 3.0f;
        k0.c = (p1 - k0.value) * 3.0f;
    }
}

ME::Vector3 DavoVector3Track::EvaluateSegment(int32_t i, float u)
{
    // At the ends the key's value is returned exactly, without rounding from the cubic. The result
    // also stays in `value`, from which GetVector returns it.
    if (u == 0.0f)
        value = (*keys)[i]->value;
    else if (u == 1.0f)
        value = (*keys)[i + 1]->value;
    else
    {
        const VectorKey& k = *(*keys)[i];
        value = k.a * (u * u * u) + k.b * (u * u) + k.c * u + k.value;
    }
    return value;
}

ME::Vector3 DavoVector3Track::GetVector(float t)
{
    // One key has no segment to search, so its value is returned and `lastSegment` is left alone.
    if (times->GetLength() == 1)
        return (*keys)[0]->value;
    const int32_t i = FindSegment(t);
    EvaluateSegment(i, SegmentParameter(i, t));
    lastSegment = i;
    return value;
}

void DavoVector3Track::ScaleKeys(float s)
{
    ScaleKeys(s, s, s);
}

void DavoVector3Track::ScaleKeys(float x, float y, float z)
{
    const ME::Vector3 f{x, y, z};
    for (int32_t i = 0; i < keys->GetLength(); ++i)
    {
        VectorKey& k = *(*keys)[i];
        k.value = ME::Vector3Scale(k.value, f);
        k.inTangent = ME::Vector3Scale(k.inTangent, f);
        k.outTangent = ME::Vector3Scale(k.outTangent, f);
    }
    // a, b and c are derived from values and tangents, so an edit of the keys has to end by
    // rebuilding them.
    ComputeBezierCoefficients();
}

void DavoVector3Track::TranslateKeys(ME::Vector3 offset)
{
    for (int32_t i = 0; i < keys->GetLength(); ++i)
    {
        VectorKey& k = *(*keys)[i];
        k.value = k.value + offset;
        k.inTangent = k.inTangent + offset;
        k.outTangent = k.outTangent + offset;
    }
    ComputeBezierCoefficients();
}

void DavoVector3Track::TransformKeys(const ME::Matrix4x4& m)
{
    for (int32_t i = 0; i < keys->GetLength(); ++i)
    {
        VectorKey& k = *(*keys)[i];
        k.value = m.Matrix4x4MultiplyPoint3x4(k.value);
        k.inTangent = m.Matrix4x4MultiplyPoint3x4(k.inTangent);
        k.outTangent = m.Matrix4x4MultiplyPoint3x4(k.outTangent);
    }
    ComputeBezierCoefficients();
}

DavoSplineAnim::DavoSplineAnim()
{
    knotAnims = KnotAnimList::New();
}

Ref<ME::AnimationCurve> DavoSplineAnim::ReferenceCurve()
{
    // Needs at least one entry in `knotAnims`; callers check that first.
    return (*(*knotAnims)[0]->curves)[0];
}

void DavoSplineAnim::GetState(const Ref<Spline>& spline, float time)
{
    // Entry i belongs to knot i, so the spline needs at least as many knots as there are entries.
    for (int32_t i = 0; i < knotAnims->Count(); ++i)
        (*knotAnims)[i]->Evaluate(spline->Knot(i), time);
}

int32_t DavoSplineAnim::FindKey(float time)
{
    if (knotAnims->Count() == 0)
        return -1;
    Ref<ME::AnimationCurve> curve = ReferenceCurve();
    const int32_t count = curve->get_length();
    Ref<ME::AnimationCurve::KeyframeArray> keys = curve->get_keys();
    for (int32_t k = 0; k < count; ++k)
        if ((*keys)[k].time == time)
            return k;
    return -1;
}

void DavoSplineAnim::AddKey(const Ref<Spline>& spline, float time)
{
    if (knotAnims->Count() == 0)
        Init(spline);
    // The index is looked up once and used for all knots. A time that already has a key goes to
    // MoveKeys instead of adding a second key there.
    const int32_t k = FindKey(time);
    for (int32_t i = 0; i < spline->KnotCount(); ++i)
    {
        if (k == -1)
            (*knotAnims)[i]->AddKeys(spline->Knot(i), time);
        else
            (*knotAnims)[i]->MoveKeys(k, spline->Knot(i), time);
    }
}

void DavoSplineAnim::RemoveKey(float time)
{
    const int32_t k = FindKey(time);
    if (k != -1)
        for (int32_t i = 0; i < knotAnims->Count(); ++i)
            (*knotAnims)[i]->RemoveKeys(k);
}

// The argument's type picks the overload: RemoveKey(1) removes by index, RemoveKey(1.0f) by time.
void DavoSplineAnim::RemoveKey(int32_t index)
{
    if (index < NumKeys())
        for (int32_t i = 0; i < knotAnims->Count(); ++i)
            (*knotAnims)[i]->RemoveKeys(index);
}

void DavoSplineAnim::Init(const Ref<Spline>& spline)
{
    // Earlier curves and their keys are dropped before one new entry per knot is made.
    knotAnims->Clear();
    for (int32_t i = 0; i < spline->KnotCount(); ++i)
    {
        Ref<KnotAnimationCurves> anim(SR::New<KnotAnimationCurves>());
        anim->MoveKeys(0, spline->Knot(i), 0.0f);
        knotAnims->Add(anim);
    }
}

int32_t DavoSplineAnim::NumKeys()
{
    return knotAnims->Count() == 0 ? 0 : ReferenceCurve()->get_length();
}

float DavoSplineAnim::GetKeyTime(int32_t index)
{
    if (knotAnims->Count() == 0 || index < 0 || index >= NumKeys())
        return 0.0f;
    return (*ReferenceCurve()->get_keys())[index].time;
}

void DavoSplineAnim::UpdateKey(const Ref<Spline>& spline, int32_t index, float time)
{
    if (knotAnims.IsNull() || knotAnims->Count() == 0)
        return;
    for (int32_t i = 0; i < spline->KnotCount(); ++i)
        (*knotAnims)[i]->MoveKeys(index, spline->Knot(i), time);
}

void DavoSplineAnim::UpdateKey(const Ref<Spline>& spline, int32_t index)
{
    // The key keeps its time and only takes on the knots' present state.
    UpdateKey(spline, index, GetKeyTime(index));
}

float DavoSplineAnim::SetState(const Ref<Spline>& spline, int32_t index)
{
    // The knots are set first and measured afterwards, so the returned length belongs to the new
    // state.
    GetState(spline, GetKeyTime(index));
    return spline->CalculateLength();
}

} // namespace Kits::Splines
