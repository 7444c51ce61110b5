/*
 * Overwrites the coefficients of the air drags found once at start; a drag added later keeps its
 * own.
 */
#include "Game/Vehicles/SetAirDrag.h"

#include "Game/Vehicles/AirDrag.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Physics/Rigidbody.h"

namespace Tarnwell
{

void SetAirDrag::Start()
{
    auto drags = GetComponentsInChildren<Game::AirDrag>(false);
    for (Ref<Game::AirDrag>& drag : *drags)
    {
        // With linearDrag 0.5 and a mass of 200 the drag gets 100; unscaled it gets 0.5.
        drag->linearDrag = scaleByMass ? linearDrag * drag->GetComponent<MirelEngine::Rigidbody>()->get_mass() : linearDrag;
        drag->quadraticDrag =
            scaleByMass ? quadraticDrag * drag->GetComponent<MirelEngine::Rigidbody>()->get_mass() : quadraticDrag;
    }
}

} // namespace Tarnwell
