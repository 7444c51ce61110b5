/*
 * Samples a finger's path, resamples it to a fixed number of points and picks the prepared
 * template whose cloud lies nearest. Start fills the entries that Recognize walks, so it has to
 * run before a path is finished. OnBegin and OnRecognize collect the raw path; when fingers lift,
 * Recognize's result decides between Ended and Failed. The entries, the normaliser and the matched
 * flags are reused from one match to the next.
 */
#include "Game/UI/Input/PointCloudRecognizer.h"

#include "Kits/Gestures/ZavodeRereriva.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Game
{
namespace ME = MirelEngine;
using Kits::Gestures::NormalizedTemplate;
using Kits::Gestures::PointCloudPoint;
using Kits::Gestures::PointCloudTemplate;
using Kits::Gestures::ZavodeRereriva;
using S = Kits::Gestures::GestureRecognitionState;

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Which points of a cloud a distance took: shared by every match on the main thread and grown to
// the largest cloud seen.
std::vector<bool>& MatchedFlags()
{
    static std::vector<bool> flags(PointCloudRecognizer::kPointCount);
    return flags;
}

// Draws the points in list order as an open chain, so n points give n spheres and n - 1 lines. The
// scale applies to the positions but not to the spheres' radius.
void DrawCloud(Ref<Kits::Gestures::PointCloudPointList> points)
{
    constexpr float kScale = 15.0f;
    constexpr float kRadius = 0.01f;
    ME::Vector3 previous{};
    for (int32_t i = 0; i < points->get_Count(); ++i)
    {
        const ME::Vector2 p = (*points)[i].Position;
        const ME::Vector3 at{p.x * kScale, p.y * kScale, 0.0f};
        ME::Gizmos::DrawWireSphere(at, kRadius);
        if (i > 0)
            ME::Gizmos::DrawLine(previous, at);
        previous = at;
    }
}
} // namespace

void PointCloudRecognizer::Start()
{
    DiscreteGestureRecognizer<PointCloudGesture>::Start();
    // Both objects must exist before the loop below: AddTemplate searches entries through
    // FindTemplate and resamples through normalizer.
    normalizer = Mirel::ScriptRuntime::New<Kits::Gestures::PointCloudNormalizer>();
    entries = EntryList::New();
    // Without a list the entries stay empty, and Recognize returns false until AddTemplate is
    // called.
    if (Templates.IsNull())
        return;
    for (int32_t i = 0; i < Templates->get_Count(); ++i)
        AddTemplate(Templates->get_Item(i));
}

Ref<NormalizedTemplate> PointCloudRecognizer::FindTemplate(Ref<PointCloudTemplate> shape)
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<NormalizedTemplate> entry = entries->get_Item(i);
        // Compares the assets themselves and not their points, so two assets of the same shape
        // each get an entry.
        if (ME::EngineObjectEquals(Ref<ME::Object>(entry->Template.Get()), Ref<ME::Object>(shape.Get())))
            return entry;
    }
    return nullptr;
}

bool PointCloudRecognizer::AddTemplate(Ref<PointCloudTemplate> shape)
{
    if (!FindTemplate(shape).IsNull())
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(
            System::String::Concat(System::String::New(kDuplicateWarningStart), shape->get_name(),
                                   System::String::New(kDuplicateWarningEnd))
                .Get()));
        return false;
    }
    Ref<PointList> points = PointList::New();
    for (int32_t i = 0; i < shape->get_PointCount(); ++i)
        points->Add(PointCloudPoint(shape->GetStrokeId(i), shape->GetPosition(i)));
    Ref<NormalizedTemplate> entry = Mirel::ScriptRuntime::New<NormalizedTemplate>();
    entry->Template = shape;
    // The points are taken once, here; a later change to the asset does not reach its entry.
    entry->Points = Normalize(points);
    entries->Add(entry);
    return true;
}

Ref<PointCloudRecognizer::PointList> PointCloudRecognizer::Normalize(Ref<PointList> points)
{
    Ref<PointList> normalized = normalizer->Apply(points, kPointCount);
    Ref<PointList> kept = PointList::New();
    for (const PointCloudPoint& p : *normalized)
        kept->Add(p);
    return kept;
}

bool PointCloudRecognizer::Recognize(Ref<PointCloudGesture> gesture)
{
    lastGesture = gesture;
    // The outcome is cleared before the early return below, so a path that is too short cannot
    // show the match of an earlier call.
    gesture->MatchedTemplate = nullptr;
    gesture->MatchDistance = 0.0f;
    gesture->MatchScore = 0.0f;
    gesture->NormalizedPoints->Clear();
    // Coincident points have no length to resample along nor extent to scale by.
    if (gesture->RawPoints->get_Count() < 2 || !(Kits::Gestures::PointCloudNormalizer::PathLength(gesture->RawPoints) > 0.0f))
        return false;
    // The length test above is negated so that a NaN length is turned away as well.
    Ref<PointList> normalized = normalizer->Apply(gesture->RawPoints, kPointCount);
    for (const PointCloudPoint& p : *normalized)
        gesture->NormalizedPoints->Add(p);

    float best = kInfinity;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<NormalizedTemplate> entry = entries->get_Item(i);
        const float d = GreedyCloudMatch(gesture->NormalizedPoints, entry->Points);
        // The strict comparison lets the earlier entry win a tie, and an infinite or NaN distance
        // never replaces the best, so MatchedTemplate can still be null after the loop.
        if (d < best)
        {
            gesture->MatchedTemplate = entry->Template;
            bestEntry = entry;
            best = d;
        }
    }
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(gesture->MatchedTemplate.Get())))
        return false;
    gesture->MatchDistance = best;
    // With a limit of 3.5, a distance of 0.7 scores (3.5 - 0.7) / 3.5 = 0.8, while 4.2 gives -0.2
    // and is raised to 0.
    gesture->MatchScore = std::fmax((MaxMatchDistance - best) / MaxMatchDistance, 0.0f);
    // At or beyond the limit the result is false, yet MatchedTemplate and MatchDistance stay
    // filled with the nearest entry.
    return gesture->MatchScore > 0.0f;
}

float PointCloudRecognizer::GreedyCloudMatch(Ref<PointList> points, Ref<PointList> shape)
{
    const int32_t n = points->get_Count();
    if (n == 0)
        return kInfinity;
    // For 32 points the step is 5, so the starts are 0, 5, 10, 15, 20, 25 and 30, giving 14
    // distances. As n is at least 1 here, the step is too, and the loop advances.
    const int32_t step = static_cast<int32_t>(std::floor(std::sqrt(static_cast<float>(n))));
    float min = kInfinity;
    // Both directions are tried because the distance is not symmetric: the first cloud sets the
    // order and the weights, and its points choose their partners from the second.
    for (int32_t i = 0; i < n; i += step)
        min = std::fmin(min, std::fmin(CloudDistance(points, shape, i), CloudDistance(shape, points, i)));
    return min;
}

float PointCloudRecognizer::CloudDistance(Ref<PointList> a, Ref<PointList> b, int32_t start)
{
    const int32_t n = a->get_Count();
    const int32_t candidates = b->get_Count();
    // Clouds of the normaliser's count always hold the start; a template of no extent resamples
    // to one point and holds none of the later starts.
    if (start < 0 || start >= n)
        return kInfinity;
    // The flags mark points of b.
    std::vector<bool>& matched = MatchedFlags();
    // The flags only grow, so their size may exceed this cloud's; the code below touches just the
    // first candidates of them.
    if (static_cast<int32_t>(matched.size()) < candidates)
        matched.resize(static_cast<size_t>(candidates));
    // The vector outlives the call, so marks left by the previous distance would hide points of b.
    std::fill(matched.begin(), matched.begin() + candidates, false);
    int32_t i = start;
    float sum = 0.0f;
    // The test comes last because i equals start on entry; a leading test would end the walk
    // before its first point.
    do
    {
        const ME::Vector2 from = (*a)[i].Position;
        // Starts at the first point not taken, so that a distance that does not compare (a cloud
        // of no extent) still takes a point; none is left when b is the smaller cloud.
        int32_t nearest = -1;
        float nearestDistance = kInfinity;
        for (int32_t j = 0; j < candidates; ++j)
        {
            if (matched[static_cast<size_t>(j)])
                continue;
            const float d = ME::Vector2Distance(from, (*b)[j].Position);
            if (nearest < 0 || d < nearestDistance)
            {
                nearest = j;
                nearestDistance = d;
            }
        }
        // With b used up, the remaining points of a add nothing to the sum.
        if (nearest < 0)
            break;
        // A taken point is not given back, even if a later point of a lies nearer to it, which is
        // why the result depends on the start.
        matched[static_cast<size_t>(nearest)] = true;
        // The weight falls with the steps walked since start. For n = 32 and start = 30, i = 30
        // gives 1, i = 0 gives (0 - 30 + 32) % 32 = 2 and so 1 - 2/32 = 0.9375, and the last
        // point, i = 29, gives 1/32. Adding n keeps the remainder from going negative after the
        // wrap.
        const float weight = 1.0f - static_cast<float>((i - start + n) % n) / static_cast<float>(n);
        sum += weight * nearestDistance;
        i = (i + 1) % n;
    } while (i != start);
    return sum;
}

Ref<System::String> PointCloudRecognizer::GetDefaultEventMessageName()
{
    return Ref<System::String>(System::String::New(kEventMessageName));
}

void PointCloudRecognizer::OnBegin(Ref<PointCloudGesture> gesture, Ref<IFingerList> touches)
{
    gesture->startPosition = touches->GetAverageStartPosition();
    gesture->position = touches->GetAveragePosition();
    // The list is emptied and given one point at once, because OnRecognize reads its last element
    // without checking for an empty list.
    gesture->RawPoints->Clear();
    gesture->RawPoints->Add(PointCloudPoint(0, gesture->position));
}

S PointCloudRecognizer::OnRecognize(Ref<PointCloudGesture> gesture, Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    const int32_t required = get_RequiredFingerCount();
    // Tested before sampling, so the position of the frame in which a finger lifts is not added to
    // the path.
    if (count != required)
    {
        if (count > required)
            return S::Failed;
        return Recognize(gesture) ? S::Ended : S::Failed;
    }
    gesture->position = touches->GetAveragePosition();
    const ME::Vector2 last = (*gesture->RawPoints)[gesture->RawPoints->get_Count() - 1].Position;
    const float spacing = ZavodeRereriva::GetAdjustedPixelDistance(MinDistanceBetweenSamples);
    // Measured from the last stored point and not from the last frame, so slow movement adds up:
    // with a spacing of 5, steps of 2 along a line store a point at 6. Squares are compared to
    // spare the root.
    if ((gesture->position - last).Vector2SqrMagnitude() > spacing * spacing)
        gesture->RawPoints->Add(PointCloudPoint(0, gesture->position));
    return S::InProgress;
}

void PointCloudRecognizer::OnDrawGizmos()
{
    // Each part is skipped until Recognize has set its field.
    if (!bestEntry.IsNull())
    {
        ME::Gizmos::set_color(ME::Color{1.0f, 0.92f, 0.016f, 1.0f});
        DrawCloud(bestEntry->Points);
    }
    if (!lastGesture.IsNull())
    {
        ME::Gizmos::set_color(ME::Color{0.0f, 1.0f, 0.0f, 1.0f});
        DrawCloud(lastGesture->NormalizedPoints);
    }
}

} // namespace Game
