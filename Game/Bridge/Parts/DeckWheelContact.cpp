/*
 * Gathers the scene's tagged wheels into parallel lists and keeps them for one bridge step.
 * Refresh compares stamps to decide whether the lists still hold, and Query refills them in place.
 */
#include "Game/Bridge/Parts/DeckWheelContact.h"

#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Game
{
namespace ME = MirelEngine;

void DeckWheelContact::Refresh(int32_t stamp)
{
    // The first deck link of step 7 queries and the later ones return here. They therefore also
    // see the positions that earlier links wrote back after moving a body.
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
    if (found.IsNull())
        found = ME::GameObject::GameObjectList::New();
    wheels->Clear();
    bodies->Clear();
    ME::GameObject::FindGameObjectsWithTag(tag, found);
    const int32_t count = found->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ME::GameObject> object = (*found)[i];
        if (!ME::EngineObjectIsAlive(Ref<ME::Object>(object.Get())))
            continue;
        Ref<VehicleWheel> wheel = object->GetComponent<VehicleWheel>();
        Ref<ME::Rigidbody> body = object->GetComponent<ME::Rigidbody>();
        if (!ME::EngineObjectIsAlive(Ref<ME::Object>(wheel.Get())) ||
            !ME::EngineObjectIsAlive(Ref<ME::Object>(body.Get())))
            continue;
        // Both lists grow together or not at all, which keeps index i on the same object in each.
        wheels->Add(Ref<Tarnwell::InjectableBehaviour>(wheel.Get()));
        bodies->Add(body);
    }
    // Its storage stays for the next query; the objects go.
    found->Clear();
    // Grown only: the array keeps its size while the wheels are as many as before.
    const int32_t carried = bodies->Count();
    // The array can be longer than the lists: after a drop from 8 wheels to 6, elements 6 and 7
    // are stale, so readers must stop at the lists' count.
    if (positions.IsNull() || positions->GetLength() < carried)
        positions = PositionArray::New(carried);
    for (int32_t i = 0; i < carried; ++i)
        (*positions)[i] = (*bodies)[i]->get_position();
}

} // namespace Game
