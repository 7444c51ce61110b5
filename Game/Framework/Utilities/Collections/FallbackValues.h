#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// Three candidate values, -1 meaning "not set": the first that is set wins, and the fallback is
// the answer when neither of the others is. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class FallbackValues final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FallbackValues, System::Object, "Tarnwell", "FallbackValues")
    FallbackValues() { Reset(); }

    static constexpr float kNotSet = -1.0f;

    // Kept in the stored layout; this class does not read them.
    MIREL_FIELD_F(Ref<System::Object>, reserved0, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::Object>, reserved1, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(float, primary) = kNotSet;
    MIREL_FIELD(float, secondary) = kNotSet;
    MIREL_FIELD(float, fallback) = kNotSet;
    MIREL_FIELD_F(Ref<System::Object>, context, Mirel::ScriptRuntime::kFieldPrivate);

    void Reset()
    {
        primary = kNotSet;
        secondary = kNotSet;
        fallback = kNotSet;
    }
    // primary when it is not negative, else secondary when it is not negative, else fallback
    // whatever its sign.
    float get_Value() const
    {
        if (primary >= 0.0f)
            return primary;
        if (secondary >= 0.0f)
            return secondary;
        return fallback;
    }
    void set_Fallback(float value) { fallback = value; }
    Ref<System::Object> get_Context() { return context; }
    void set_Context(Ref<System::Object> value) { context = value; }
    MIREL_METHOD(Reset)
    MIREL_METHOD(get_Value)
    MIREL_METHOD(set_Fallback)
    MIREL_METHOD(get_Context)
    MIREL_METHOD(set_Context)
};

} // namespace Tarnwell
