#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Controls/Slider.h"

// A marker that travels a straight path while a progress runs from 0 to 1, and the slider that
// shows and sets that progress. The two meet through FloatValue: the marker plays the progress on
// its own in the fixed step, writing each step into the slider, or follows the slider when the
// player drags it. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using FloatChangedHandler = Mirel::ScriptRuntime::Delegate<void(float)>;

// An observable float: a value with change listeners.
class FloatValue
{
    MIREL_INTERFACE(FloatValue, "Game", "FloatValue")
    virtual void add_Changed(Ref<FloatChangedHandler> handler) = 0;
    virtual void remove_Changed(Ref<FloatChangedHandler> handler) = 0;
    virtual float get_Value() = 0;
    virtual void set_Value(float value) = 0;
    MIREL_METHOD(add_Changed)
    MIREL_METHOD(remove_Changed)
    MIREL_METHOD(get_Value)
    MIREL_METHOD(set_Value)

protected:
    ~FloatValue() = default;
};

// A slider of the UI library as a FloatValue. The slider's value-changed event reaches
// OnSliderChanged through a listener stored with the scene; a value set through Value is not
// reported back, so whoever sets it does not hear its own write.
class SliderFloatValue : public Tarnwell::InjectableBehaviour, public FloatValue
{
    MIREL_CLASS(SliderFloatValue, Tarnwell::InjectableBehaviour, "Game", "SliderFloatValue")
    MIREL_IMPLEMENTS(FloatValue)

    MIREL_FIELD(Ref<MirelEngine::UI::Slider>, slider);
    // Set while Value writes the slider.
    MIREL_FIELD_F(bool, settingValue, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(float)>, Changed, Mirel::ScriptRuntime::kFieldPrivate);

    void add_Changed(Ref<FloatChangedHandler> handler) override { Changed += handler.Get(); }
    void remove_Changed(Ref<FloatChangedHandler> handler) override { Changed -= handler.Get(); }
    float get_Value() override { return slider->get_value(); }
    void set_Value(float value) override;
    MIREL_METHOD(add_Changed)
    MIREL_METHOD(remove_Changed)
    MIREL_METHOD(get_Value)
    MIREL_METHOD(set_Value)

    // The slider's change callback.
    void OnSliderChanged(float value);
    MIREL_METHOD(OnSliderChanged)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

class ProgressMarker : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(ProgressMarker, Tarnwell::InjectableBehaviour, "Game", "ProgressMarker")

    // Seconds for the whole path.
    MIREL_FIELD(float, duration) = 4.0f;
    MIREL_FIELD_F(Ref<FloatValue>, progress, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<MirelEngine::Transform>, marker);
    // The path's start (progress 0) and end (progress 1).
    MIREL_FIELD(Ref<MirelEngine::Transform>, from);
    MIREL_FIELD(Ref<MirelEngine::Transform>, to);
    // The place on the path in seconds, in 0 ... duration. Play goes on from here: it is moved
    // back only by the slider.
    MIREL_FIELD_F(float, elapsed, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(Ref<FloatChangedHandler>, onProgressChanged, Mirel::ScriptRuntime::kFieldPrivate);

    float GetElapsed() const { return elapsed; }

    // Stops any play and plays on from the present place, one fixed step at a time.
    void Play();
    // Puts the marker t seconds along the path.
    void Place(float t);
    // The slider moved: stops any play and puts the marker at the progress.
    void OnProgressChanged(float value);
    MIREL_METHOD(Play)
    MIREL_METHOD(Place)
    MIREL_METHOD(OnProgressChanged)

    // The part of the path t seconds cover, in 0 ... 1; 0 for a duration that is not positive.
    float FractionAt(float t) const;
    static Ref<System::Collections::IEnumerator> PlayRoutine(Ref<ProgressMarker> self);

    // Requires the progress; once it is injected, listens to its changes.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
