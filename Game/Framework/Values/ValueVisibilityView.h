#pragma once

#include "Game/Framework/Values/ComputedValue.h"
#include "Game/Framework/Persistence/SavedBool.h"
#include "Game/Framework/Values/SourceValues.h"
#include "Game/Framework/UI/UIView.h"
#include "Platform/ScriptRuntime/GenericClasses.h"

#include <cstdint>
#include <limits>

// Views that show or hide themselves from one value of another behaviour, found by type and
// optional name and observed, so each change of the value refreshes the view. A concrete view
// only answers IsVisibleFor; while the source has no value the view is asked for no visibility,
// which UIView treats as hidden but remembers as undecided. Main thread only.
namespace Tarnwell
{

template <class T>
class ValueVisibilityView : public UIView
{
    MIREL_GENERIC_CLASS(ValueVisibilityView, UIView, "Tarnwell", "ValueVisibilityView", T)
    using Source = IValue<T>;

    MIREL_FIELD(Ref<System::String>, sourceName);
    MIREL_FIELD(Ref<Source>, source);

    // The base answer hides the view whenever the source has a value.
    virtual bool IsVisibleFor(T /*value*/) { return false; }
    MIREL_METHOD(IsVisibleFor)

    // The source is observed; the view's own declaration stands for the whole set.
    Ref<DependencySet> DeclareDependencies() override
    {
        Inject<Source>(Ref<InjectableBehaviour>(this), source, sourceName, false, true);
        return UIView::DeclareDependencies();
    }
    void OnDependenciesChanged() override
    {
        UIView::OnDependenciesChanged();
        UpdateVisibility();
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)

    // A source that was never bound raises (its lookup has reported it).
    void UpdateVisibility()
    {
        auto& view = m_Source.Bind(source);
        SetVisible(view.HasValue() ? OptionalBool::Of(IsVisibleFor(view.Value())) : OptionalBool::None());
    }
    MIREL_METHOD(UpdateVisibility)

private:
    SourceValueDetail::SourceView<T> m_Source;
};

// Shown while the value lies in [minimum, maximum]; by default every value from 0.
class IntRangeVisibilityView : public ValueVisibilityView<int32_t>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IntRangeVisibilityView, ValueVisibilityView<int32_t>, "Tarnwell",
                                    "IntRangeVisibilityView")
    // The base is default-initialised: value-initialising it would clear the engine binding.
    IntRangeVisibilityView() { maximum = std::numeric_limits<int32_t>::max(); }

    MIREL_FIELD(int32_t, minimum) = 0;
    MIREL_FIELD(int32_t, maximum) = 0;

    bool IsVisibleFor(int32_t value) override { return minimum <= value && value <= maximum; }
    MIREL_METHOD(IsVisibleFor)
};

// Shown while the value is false.
class InvertedBoolVisibilityView : public ValueVisibilityView<bool>
{
    MIREL_CLASS(InvertedBoolVisibilityView, ValueVisibilityView<bool>, "Tarnwell", "InvertedBoolVisibilityView")
    bool IsVisibleFor(bool value) override { return !value; }
    MIREL_METHOD(IsVisibleFor)
};

} // namespace Tarnwell
