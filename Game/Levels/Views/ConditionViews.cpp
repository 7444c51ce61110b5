/*
 * Binds interface elements to injected sources in two steps: DeclareDependencies adds the source
 * to the base class's set, and OnDependenciesChanged reads it and updates the element. The fader
 * and the condition view pass on the source's IsActive, while the query view passes on its
 * readiness. The restart action uses its two dependencies on a click instead.
 */
#include "Game/Levels/Views/ConditionViews.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/SavedBridges/BridgeAutoSaver.h"
#include "Game/Online/ConditionSource.h"

namespace Game::Presentation
{
namespace SR = Mirel::ScriptRuntime;
using Tarnwell::InjectableBehaviour;

bool ConditionQuery(Ref<System::Object> object)
{
    // An object that is no InjectableBehaviour casts to null, so the readiness check decides that
    // case too.
    return InjectableBehaviour::IsDependencyReady(SR::RefCast<InjectableBehaviour>(object));
}

// --- Fader ---

Ref<Tarnwell::DependencySet> ConditionFader::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(CanvasGroupFader::DeclareDependencies(),
                    InjectWithFallback<Online::ConditionSource>(self, conditionSource, nullptr, false));
}

void ConditionFader::OnDependenciesChanged()
{
    CanvasGroupFader::OnDependenciesChanged();
    // The source is injected with a fallback and may not be ready here, so IsActive is read only
    // behind this check.
    if (IsDependencyReady(Ref<InjectableBehaviour>(conditionSource.Get())))
        Apply(Online::ConditionSource::IsActive(conditionSource));
}

// --- Condition view ---

bool ConditionView::Query()
{
    return ConditionQuery(Ref<System::Object>(this));
}

Ref<Tarnwell::DependencySet> ConditionView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(UIView::DeclareDependencies(),
                    InjectWithFallback<Online::ConditionSource>(self, conditionSource, nullptr, false));
}

void ConditionView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (IsDependencyReady(Ref<InjectableBehaviour>(conditionSource.Get())))
        SetVisible(Tarnwell::OptionalBool::Of(Online::ConditionSource::IsActive(conditionSource)));
}

// --- Query view ---

Ref<Tarnwell::DependencySet> QueryView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(UIView::DeclareDependencies(), Inject<Online::ConditionSource>(self, querySource));
}

void QueryView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Readiness is itself the value here, so there is no guard as in ConditionView: a source that
    // is not ready gives false.
    SetVisible(Tarnwell::OptionalBool::Of(ConditionQuery(Ref<System::Object>(querySource.GetObject()))));
}

// --- Restart ---

void BridgeRestartAction::Restart()
{
    // The bridge is loaded first, so the reload is requested after it.
    autoSaver->LoadBridge();
    levelLoader->ReloadLevel();
}

Ref<Tarnwell::DependencySet> BridgeRestartAction::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(CachedComponentBehaviour::DeclareDependencies(),
                    Inject<Persistence::BridgeAutoSaver>(self, autoSaver), Inject<LevelLoader>(self, levelLoader));
}

} // namespace Game::Presentation
