/*
 * Drives two decorations from the engine's Start and Update calls. The bobber turns an advancing
 * angle into a sine offset and moves its transform by the difference from the offset applied
 * before, so bobOffset and bobAngle carry its state between frames. The spinner keeps no state and
 * only turns its transform further.
 */
#include "Game/Presentation/Decorations/SceneDecorations.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Random.h"

#include <cmath>

namespace Game
{
namespace ME = MirelEngine;

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

float Repeat(float t, float length)
{
    // floor makes negative input wrap upward: Repeat(-30, 360) is -30 + 360 = 330, which the angle
    // step below turns back into -30.
    return t - std::floor(t / length) * length;
}

// The engine's angle step: toward target along the shorter way round, by at most maxDelta.
float MoveTowardsAngle(float current, float target, float maxDelta)
{
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f)
        delta -= 360.0f;
    if (-maxDelta < delta && delta < maxDelta)
        return current + delta;
    const float goal = current + delta;
    if (std::fabs(goal - current) <= maxDelta)
        return goal;
    return current + (goal > current ? maxDelta : -maxDelta);
}

ME::Vector3 BobOffsetAt(float angle, float height)
{
    return ME::Vector3{0.0f, std::sin(angle * kDegreesToRadians) * height, 0.0f};
}
} // namespace

void PrefabScatterBobber::Start()
{
    bobAngle = ME::Random::Range(0.0f, 360.0f);
    // The object is not moved here, so its start position counts as already carrying this offset
    // and the first Update adds no jump.
    bobOffset = BobOffsetAt(bobAngle, bobHeight);
    Ref<ME::Transform> transform = get_transform();
    for (int32_t i = 0; i < count; ++i)
    {
        const float step = area / spacing;
        // spacing cancels out of the range: with area 10 and spacing 2 the draw is 0 to 5 and the
        // offset 0 to 10.
        const float x = ME::Random::Range(0.0f, step) * spacing;
        const float y = ME::Random::Range(0.0f, step) * spacing;
        const float z = ME::Random::Range(0.0f, step) * spacing;
        const ME::Vector3 origin = transform->get_position();
        Ref<ME::Object> copy = ME::Object::ObjectInstantiateAt(
            prefab, ME::Vector3{origin.x + x, origin.y + y, origin.z + z}, transform->get_rotation());
        ME::TypedResults::CastTo<ME::GameObject>(copy)->get_transform()->set_parent(transform);
    }
}

void PrefabScatterBobber::Update()
{
    const ME::Vector3 offset = BobOffsetAt(bobAngle, bobHeight);
    Ref<ME::Transform> transform = get_transform();
    const ME::Vector3 position = transform->get_position();
    transform->set_position(ME::Vector3{position.x + offset.x - bobOffset.x, position.y + offset.y - bobOffset.y,
                                        position.z + offset.z - bobOffset.z});
    bobOffset = offset;
    const float advance = bobSpeed * ME::Time::get_deltaTime();
    bobAngle = MoveTowardsAngle(bobAngle, bobAngle + advance, advance);
}

void RandomSpinner::Start()
{
    get_transform()->TransformRotateSelf(ME::Vector3{0.0f, ME::Random::Range(0.0f, 360.0f), 0.0f});
}

void RandomSpinner::Update()
{
    // Scaling by the frame time keeps the turning rate independent of the frame rate.
    get_transform()->TransformRotateSelf(ME::Vector3{0.0f, spinSpeed * ME::Time::get_deltaTime(), 0.0f});
}

} // namespace Game
