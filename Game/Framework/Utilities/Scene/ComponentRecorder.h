#pragma once

#include "Game/Framework/Utilities/Math/HalfFloat.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <concepts>
#include <cstdint>

// The base of the replay's per-component recorders: one engine component bound to the save-model
// record that holds its keyframe lists, sampled every `interval` seconds. The replay calls Record
// while it records and Apply while it plays back; the concrete recorder samples and sets the
// component. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// A keyframe whose first field is its time as the 16 bits of a half-precision float; the rest of
// it is the sampled values, which hold keyframes never look into.
template <class TKeyframe>
concept HalfTimedKeyframe = requires(TKeyframe keyframe) {
    { keyframe.time.bits } -> std::same_as<uint16_t&>;
} && sizeof(TKeyframe::time) == sizeof(uint16_t);

template <class TComponent, class TRecord>
class ComponentRecorder : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(ComponentRecorder, System::Object, "Tarnwell", "ComponentRecorder",
                                            TComponent, TRecord)

    ComponentRecorder() = default;
    ComponentRecorder(const TComponent& recordedComponent, const TRecord& keyframeRecord, float sampleInterval)
        : component(recordedComponent)
        , record(keyframeRecord)
        , interval(sampleInterval)
    {
    }

    MIREL_FIELD(TComponent, component);
    MIREL_FIELD(TRecord, record);
    // Seconds between samples.
    MIREL_FIELD(float, interval);

    virtual void Record(float time) { OnRecord(time); }
    virtual void Apply(float time) { OnApply(time); }
    // Samples the component into the record at the time.
    virtual void OnRecord(float time) = 0;
    // Sets the component from the record at the time.
    virtual void OnApply(float time) = 0;

    MIREL_METHOD(Record)
    MIREL_METHOD(Apply)
    MIREL_METHOD(OnRecord)
    MIREL_METHOD(OnApply)

    // Called just before a changed sample is appended at `now`: when the value has stayed put for
    // more than two intervals, a copy of the last keyframe goes in one interval before the change,
    // so that playback holds the old value instead of blending across the whole quiet stretch. No
    // copy when the list is empty or the copy's time, in half precision, would not be above 0.
    template <HalfTimedKeyframe TKeyframe>
    void AddHoldKeyframe(const Ref<System::Collections::Generic::List<TKeyframe>>& keyframes, float now)
    {
        const int32_t count = keyframes->Count();
        if (count == 0)
            return;
        const TKeyframe last = (*keyframes)[count - 1];
        const float lastTime = HalfFloat::ToFloat(last.time.bits);
        // Written as "not greater" so that a time that is not a number inserts nothing.
        if (!(now - lastTime > 2.0f * interval))
            return;
        const uint16_t holdTime = HalfFloat::FromFloat(now - interval);
        if (!(HalfFloat::ToFloat(holdTime) > 0.0f))
            return;
        TKeyframe hold = last;
        hold.time.bits = holdTime;
        keyframes->Add(hold);
    }
};
} // namespace Tarnwell
