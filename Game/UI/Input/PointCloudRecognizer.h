#pragma once

#include "Kits/Gestures/GestureRecognizer.h"
#include "Kits/Gestures/PointCloudNormalizer.h"
#include "Kits/Gestures/PointCloudTemplate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// A drawn shape recognised by comparing point clouds, a recognizer of the gesture kit raised once:
// while the finger is down its path is sampled; when it lifts, the path is normalised to 32 points
// and matched greedily against each prepared template, independent of stroke order and direction.
// The nearest template wins and scores 1 at distance 0, falling to 0 at the match limit. Main
// thread only.
//
//     recognizer->Templates->Add(circle);          // before Start, or later through AddTemplate
//     recognizer->add_OnGesture(handler);          // handler reads MatchedTemplate and MatchScore
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The drawn shape's record: its sampled and its normalised points and the last match's outcome.
class PointCloudGesture : public Kits::Gestures::DiscreteGesture
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PointCloudGesture, Kits::Gestures::DiscreteGesture, "Game", "PointCloudGesture")
    using PointList = Kits::Gestures::PointCloudPointList;

    // Room for a drawn path's usual length before the lists grow.
    static constexpr int32_t kPointListCapacity = 64;

    PointCloudGesture()
    {
        RawPoints = PointList::New(kPointListCapacity);
        NormalizedPoints = PointList::New(kPointListCapacity);
    }

    MIREL_FIELD(Ref<PointList>, RawPoints);
    MIREL_FIELD(Ref<PointList>, NormalizedPoints);
    MIREL_FIELD(Ref<Kits::Gestures::PointCloudTemplate>, MatchedTemplate);
    MIREL_FIELD(float, MatchDistance) = 0.0f;
    MIREL_FIELD(float, MatchScore) = 0.0f;
};

class PointCloudRecognizer : public Kits::Gestures::DiscreteGestureRecognizer<PointCloudGesture>
{
    MIREL_CLASS(PointCloudRecognizer, Kits::Gestures::DiscreteGestureRecognizer<PointCloudGesture>, "Game",
                "PointCloudRecognizer")

    using IFingerList = Kits::Gestures::IFingerList;
    using GestureRecognitionState = Kits::Gestures::GestureRecognitionState;
    using PointCloudTemplate = Kits::Gestures::PointCloudTemplate;
    using NormalizedTemplate = Kits::Gestures::NormalizedTemplate;
    using PointList = Kits::Gestures::PointCloudPointList;
    using TemplateList = System::Collections::Generic::List<Ref<PointCloudTemplate>>;
    using EntryList = System::Collections::Generic::List<Ref<NormalizedTemplate>>;

    static constexpr const char* kEventMessageName = "OnPointCloudGesture";
    static constexpr const char* kDuplicateWarningStart = "PointCloudRecognizer: the template '";
    static constexpr const char* kDuplicateWarningEnd = "' is already added";
    // Every cloud is resampled to this many points.
    static constexpr int32_t kPointCount = 32;

    // The kit's distance units a new path point lies beyond the last one.
    MIREL_FIELD(float, MinDistanceBetweenSamples) = 5.0f;
    // The match distance that scores 0.
    MIREL_FIELD(float, MaxMatchDistance) = 3.5f;
    MIREL_FIELD(Ref<TemplateList>, Templates);
    MIREL_FIELD_F(Ref<Kits::Gestures::PointCloudNormalizer>, normalizer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<EntryList>, entries, Mirel::ScriptRuntime::kFieldPrivate);
    // The last gesture matched and its best entry, kept for the editor's drawing.
    MIREL_FIELD_F(Ref<PointCloudGesture>, lastGesture, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<NormalizedTemplate>, bestEntry, Mirel::ScriptRuntime::kFieldPrivate);

    // After the base's start: the normaliser, then every template of Templates in order.
    void Start() override;
    MIREL_METHOD(Start)

    // Prepares the template; false, with a warning, when it is prepared already.
    bool AddTemplate(Ref<PointCloudTemplate> shape);
    // The first entry of that asset, or null.
    Ref<NormalizedTemplate> FindTemplate(Ref<PointCloudTemplate> shape);
    // The points normalised to kPointCount in a new list of their own: the normaliser's buffer is
    // overwritten by its next call.
    Ref<PointList> Normalize(Ref<PointList> points);
    MIREL_METHOD(Normalize)
    // Matches the gesture's path against the entries and fills its outcome; true when the best
    // scores above 0. A path of fewer than two points, or of no length, matches nothing.
    bool Recognize(Ref<PointCloudGesture> gesture);
    MIREL_METHOD(AddTemplate)
    MIREL_METHOD(FindTemplate)
    MIREL_METHOD(Recognize)

    // The smaller of both directions' cloud distances over every floor(√n)-th start point.
    static float GreedyCloudMatch(Ref<PointList> points, Ref<PointList> shape);
    // The weighted sum of the distances from each point of a, from start on, to its nearest point
    // of b not taken yet; earlier points weigh more. Infinite from a start outside a; a cloud
    // whose distances do not compare (no extent, so not finite) never comes nearer.
    static float CloudDistance(Ref<PointList> a, Ref<PointList> b, int32_t start);
    MIREL_METHOD(GreedyCloudMatch)
    MIREL_METHOD(CloudDistance)

    Ref<System::String> GetDefaultEventMessageName() override;
    MIREL_METHOD(GetDefaultEventMessageName)
    void OnBegin(Ref<PointCloudGesture> gesture, Ref<IFingerList> touches) override;
    // Lifting the finger finishes the path and recognises it; one finger more fails it.
    GestureRecognitionState OnRecognize(Ref<PointCloudGesture> gesture, Ref<IFingerList> touches) override;
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)

    // The best entry in yellow and the last gesture's cloud in green, fifteen times their size.
    void OnDrawGizmos();
    MIREL_METHOD(OnDrawGizmos)
};

} // namespace Game
