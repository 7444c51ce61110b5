#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/GameLayers.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Physics/Rigidbody.h"

// The wheels that the deck links of one controller carry in a bridge step: the scene's objects
// with the wheel tag that have both a wheel component and a rigid body, in the order the engine
// returns them. Looked up once per bridge step and read by every deck link of that step, so that
// all of them see the same wheels in the same order; a query allocates nothing once its lists
// have grown to the wheels' count. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class DeckWheelContact final : public System::Object
{
    MIREL_CLASS(DeckWheelContact, System::Object, "Game", "DeckWheelContact")

    // The wheel components (VehicleWheel), held by their base: the wheel's own header needs the
    // bridge's.
    using WheelList = System::Collections::Generic::List<Ref<Tarnwell::InjectableBehaviour>>;
    using BodyList = System::Collections::Generic::List<Ref<MirelEngine::Rigidbody>>;

    // The tag of the wheel prefabs.
    static constexpr const char* kWheelTag = GameLayers::kWheelTag;

    // Parallel: the wheel component and the rigid body of each carried object.
    MIREL_FIELD(Ref<WheelList>, wheels);
    MIREL_FIELD(Ref<BodyList>, bodies);
    // Each body's position, read once by the query; a deck link that moves a body writes it back.
    using PositionArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    MIREL_FIELD(Ref<PositionArray>, positions);
    // The bridge step whose wheels the lists hold; 0 for none.
    MIREL_FIELD(int32_t, stepStamp) = 0;
    // Made once: the query's tag.
    MIREL_FIELD(Ref<System::String>, tag);
    // The query's results, kept and filled again by every query.
    MIREL_FIELD(Ref<MirelEngine::GameObject::GameObjectList>, found);

    // The lists for the step of that number, looked up when the lists hold another step's; a
    // stamp of 0 (outside a step) looks up every time.
    void Refresh(int32_t stamp);
    // Every tagged object's wheel, body and the body's position, skipping an object that lacks a
    // wheel or a body, into the lists.
    void Query();
    int32_t Count() const { return wheels.IsNull() ? 0 : wheels->Count(); }
    MIREL_METHOD(Refresh)
    MIREL_METHOD(Query)
    MIREL_METHOD(Count)
};

} // namespace Game
