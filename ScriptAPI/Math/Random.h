#pragma once

#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.Random: the engine's one shared generator, reached only through its internal calls;
// the script side adds nothing. Not locked: scripts use it from the main thread.
namespace MirelEngine
{

class Random : public System::Object
{
    MIREL_CLASS(Random, System::Object, "MirelEngine", "Random")

    // The first of the generator's four state words.
    static int32_t get_seed() { return s_GetSeed(); }
    static void set_seed(int32_t value) { s_SetSeed(value); }
    // Both ends reachable.
    static float Range(float min, float max) { return s_Range(min, max); }
    // [min, max) when min < max; min when equal; (max, min] when min > max.
    static int32_t Range(int32_t min, int32_t max) { return s_RandomRangeInt(min, max); }
    static float get_value() { return s_GetValue(); }
    static Vector3 get_insideUnitSphere()
    {
        Vector3 value{};
        s_GetInsideUnitSphere(BindingOf<Mirel::ScriptRuntime::BindingVector3>(value));
        return value;
    }

    MIREL_BOUND_MEMBER(s_GetSeed, int32_t(), "MirelEngine.Random::get_seed()");
    MIREL_BOUND_MEMBER(s_SetSeed, void(int32_t), "MirelEngine.Random::set_seed(System.Int32)");
    MIREL_BOUND_MEMBER(s_Range, float(float, float), "MirelEngine.Random::Range(System.Single,System.Single)");
    MIREL_BOUND_MEMBER(s_RandomRangeInt, int32_t(int32_t, int32_t), "MirelEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
    MIREL_BOUND_MEMBER(s_GetValue, float(), "MirelEngine.Random::get_value()");
    MIREL_BOUND_MEMBER(s_GetInsideUnitSphere, void(Mirel::ScriptRuntime::BindingVector3*),
                       "MirelEngine.Random::INTERNAL_get_insideUnitSphere(MirelEngine.Vector3&)");
};

} // namespace MirelEngine
