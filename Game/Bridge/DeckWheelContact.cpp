/*
 * Collects the tagged objects that have both a live wheel and a live rigid body, along with their
 * positions, and reuses the result within one step. Index i means the same wheel in wheels, bodies
 * and positions.
 */
#include "Game/Bridge/DeckWheelContact.h"

#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Game
{
namespace ME = MirelEngine;

void DeckWheelContact::Refresh(int32_t stamp)
{
    // Stamp 0 means no step and queries every time; calls with 7, 7 and 8 query twice.
    if (stamp != 0 && stamp == stepStamp && !wheels.IsNull())
        return;
    Query();
    stepStamp = stamp;
}

void DeckWheelContact::Query()
{
    if (wheels.IsNull())
        wheels = WheelList::New();
    if (bodies.IsNull())
        bodies = BodyList::New();
    if (tag.IsNull())
        tag = Ref<System::String>(System::String::New(kWheelTag));
    wheels->Clear();
    bodies->Clear();
    Ref<System::TypeArrayOf<ME::GameObject>> found = ME::GameObject::FindGameObjectsWithTag(tag);
    const int32_t count = found.IsNull() ? 0 : found->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ME::GameObject> object = (*found)[i];
        if (!ME::EngineObjectIsAlive(Ref<ME::Object>(object.Get())))
            continue;
        Ref<VehicleWheel> wheel = object->GetComponent<VehicleWheel>();
        Ref<ME::Rigidbody> body = object->GetComponent<ME::Rigidbody>();
        // An object lacking either is left out of both lists, which keeps their indices matched.
        if (!ME::EngineObjectIsAlive(Ref<ME::Object>(wheel.Get())) ||
            !ME::EngineObjectIsAlive(Ref<ME::Object>(body.Get())))
            continue;
        wheels->Add(Ref<Tarnwell::InjectableBehaviour>(wheel.Get()));
        bodies->Add(body);
    }
    // Grown only: the array keeps its size while the wheels are as many as before.
    const int32_t carried = bodies->Count();
    // After a drop from four wheels to two, entries 2 and 3 still hold old positions: the valid
    // count is that of bodies.
    if (positions.IsNull() || positions->GetLength() < carried)
        positions = PositionArray::New(carried);
    for (int32_t i = 0; i < carried; ++i)
        (*positions)[i] = (*bodies)[i]->get_position();
}

} // namespace Game
