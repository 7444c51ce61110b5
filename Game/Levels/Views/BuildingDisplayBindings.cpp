#include "Game/Levels/Views/BuildingDisplayBindings.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

Ref<System::String> SpentBudgetText::GetText(Ref<ScoreEvaluator> evaluator)
{
    const std::string digits = std::to_string(evaluator->GetSpentBudget());
    return Ref<System::String>(System::String::New(digits.c_str(), digits.size()));
}

MirelEngine::Color BudgetColour::GetColor(Ref<ScoreEvaluator> evaluator, Ref<LevelItemContext> context)
{
    Ref<LevelRecord> level = context->get_HasValue() ? context->get_Level() : Ref<LevelRecord>();
    if (level.IsNull())
        return normalColour;
    return evaluator->GetSpentBudget() > level->get_Definition()->budget ? overBudgetColour : normalColour;
}

namespace
{
Ref<System::Collections::IEnumerator> FlagSetterSetUp(Ref<BuildFlagSetter> setter)
{
    Ref<Tarnwell::InjectableBehaviour> self(setter.Get());
    co_yield BuildFlagSetter::AsRoutineStep(
        BuildFlagSetter::Combine3(BuildFlagSetter::Empty(),
                                  BuildFlagSetter::Inject<Tarnwell::KeyedValues>(self, setter->keyedValues),
                                  BuildFlagSetter::Inject<BuildingInput>(self, setter->buildingInput)));
    setter->SubscribeToRefusals();
}
} // namespace

BuildFlagSetter::BuildFlagSetter()
{
    onBuildRefused = BuildInputHandler::Bind<&BuildFlagSetter::OnBuildRefused>(Ref<BuildFlagSetter>(this));
}

Ref<Tarnwell::DependencySet> BuildFlagSetter::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&FlagSetterSetUp>(Ref<BuildFlagSetter>(this)).GetObject());
}

// Once per input: a second injection adds no second handler.
void BuildFlagSetter::SubscribeToRefusals()
{
    if (buildingInput.IsNull() || subscribedTo.Get() == buildingInput.Get())
        return;
    buildingInput->add_BuildRefused(onBuildRefused);
    subscribedTo = buildingInput;
}

void BuildFlagSetter::OnBuildRefused()
{
    keyedValues->SetValue(System::String::New(kFlagKey), System::String::New(kFlagValue));
}

void BuildFlagSetter::OnDestroyEx()
{
    if (IsAlive(subscribedTo.Get()))
        subscribedTo->remove_BuildRefused(onBuildRefused);
    subscribedTo = nullptr;
    InjectableBehaviour::OnDestroyEx();
}

} // namespace Game
