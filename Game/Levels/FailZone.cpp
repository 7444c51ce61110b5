#include "Game/Levels/FailZone.h"

#include "Game/GameNames.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/Object.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}
} // namespace

Ref<Tarnwell::DependencySet> FailZone::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Inject<ScoreEvaluator>(self, evaluator), Inject<LevelStateMachine>(self, stateMachine));
}

void FailZone::OnTriggerEnter(Ref<ME::Collider> other)
{
    if (triggered || !ME::EngineObjectIsAlive(Ref<ME::Object>(other.Get())))
        return;
    Ref<ME::GameObject> object = other->get_gameObject();
    if (object->get_layer() != ME::LayerMask::NameToLayer(Text(GameNames::kFailZoneLayerName)) ||
        System::String::Equals(object->get_tag(), Text(GameNames::kFailZoneIgnoredTag)))
        return;
    if (evaluator.IsNull() || evaluator->HasResult())
        return;
    Invoke(Text(GameNames::kFailZoneMethodName), failDelay);
    triggered = true;
}

void FailZone::FailRun()
{
    if (!evaluator.IsNull() && !evaluator->HasResult())
        evaluator->Fail();
}

void FailZone::OnDependenciesChanged()
{
    // Only the state's changes count: the evaluator also tells of every stunt and every part
    // destroyed, and a vehicle falling into the zone may well break the bridge on its way.
    if (!DidChange(stateMachine))
        return;
    CancelInvoke();
    if (stateMachine->GetState() == static_cast<int32_t>(LevelState::Driving))
        triggered = false;
}

void FailZone::OnDestroyEx()
{
    // A fail scheduled in this scene must not reach the next one.
    CancelInvoke();
}

} // namespace Game
