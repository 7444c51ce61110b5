#pragma once

#include "Game/Framework/Values/ObservableSource.h"

// One object reference that tells its listeners when it is replaced: the text variables keep the
// value they format in one, and screens that derive their state from it subscribe. Storing the
// reference already held tells nobody, so a recomputation that arrives at the same object does not
// refresh its dependants again. Main thread only.
namespace Tarnwell
{

class ObservableValue : public ObservableSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObservableValue, ObservableSource, "Tarnwell", "ObservableValue")
    ObservableValue() : ObservableSource() {}

    MIREL_FIELD_F(Ref<System::Object>, value, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<System::Object> get_Value() { return value; }
    // Stores the reference, raises the version and then calls the listeners; the same reference
    // again does nothing.
    void set_Value(Ref<System::Object> next)
    {
        if (next.Get() == value.Get())
            return;
        value = next;
        set_Version(get_Version() + 1);
        NotifyListeners();
    }
    MIREL_METHOD(get_Value)
    MIREL_METHOD(set_Value)
};

} // namespace Tarnwell
