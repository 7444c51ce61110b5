#pragma once

#include "Kits/Gestures/Classic/Recognizers/GestureRecognizer.h"

// The touch filter of one finger's own recognizers: the finger alone while it is among the
// touches, else no finger. The two lists it answers with are made once and returned every time,
// so callers must not change them. Made by the singleton for each finger; main thread only.
namespace ClassicGestures
{

class SingleFingerList final : public System::Object, public ITouchFilter
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SingleFingerList, System::Object, "ClassicGestures", "SingleFingerList")
    MIREL_IMPLEMENTS(ITouchFilter)
    explicit SingleFingerList(Ref<Finger> watched);

    MIREL_FIELD_F(Ref<FingerList>, oneFingerList, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FingerList>, emptyList, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Finger>, finger, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Finger> get_Finger() const { return finger; }
    Ref<IFingerList> FilterTouches(Ref<IFingerList> touches) override;
    MIREL_METHOD(get_Finger)
    MIREL_METHOD(FilterTouches)
};

} // namespace ClassicGestures
