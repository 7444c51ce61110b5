/*
 * Runs ValidateSources on a small managed component whose source list and atlas result the tests
 * set directly. The component class is registered with the script runtime once for the suite,
 * which has to come before a test adds it to an object. Each bad list must be refused with one log
 * error that says what is wrong.
 */
#include "Kits/MeshCombining/Components/MergeComponentBase.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace merge_test
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

// A merge component over a list the test fills.
class ListedSources : public MergeComponentBase
{
    MIREL_CLASS(ListedSources, MergeComponentBase, "MergeComponentTests", "ListedSources")
    MIREL_FIELD(Ref<AtlasResultAsset>, result);
    // Null until a test sets it; GetSourceObjects hands out this list itself.
    MIREL_FIELD(Ref<GameObjectList>, sources);
    Ref<AtlasResultAsset> get_atlasResult() override { return result; }
    void set_atlasResult(Ref<AtlasResultAsset> value) override { result = value; }
    Ref<GameObjectList> GetSourceObjects() override { return sources; }
};

void RegisterMergeComponentTestClasses(SR::AssemblyImage* image) { SR::RegisterClass<ListedSources>(image); }

namespace
{
class MergeComponentValidation : public MergeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("MergeComponentTests.dll", &RegisterMergeComponentTestClasses); }

    // An atlas result is set here so that a refusal comes from the sources and not from a missing
    // result.
    Ref<ListedSources> Component(std::initializer_list<Ref<ME::GameObject>> objects)
    {
        Ref<ME::GameObject> holder = Source(3, "Holder");
        Ref<ListedSources> component = holder->AddComponent<ListedSources>();
        component->result = m_Atlas;
        component->sources = MergeComponentBase::GameObjectList::New();
        for (const Ref<ME::GameObject>& object : objects)
            component->sources->Add(object);
        return component;
    }
};

TEST_F(MergeComponentValidation, SourcesAreRefusedWithOneErrorNamingWhatIsWrong)
{
    Ref<ME::GameObject> a = Source(3, "A");
    Ref<ME::GameObject> b = Source(3, "B");
    Ref<ME::GameObject> bare = MakeGameObject("Bare");
    struct Case
    {
        Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> sources;
        bool valid;
        const char* error;
    };
    // Positions count from 0, so the null in the third row is at position 1. An empty list is
    // valid for this component, while the mesh merge components refuse one.
    const Case cases[] = {
        {{a, b}, true, ""},
        {{}, true, ""},
        {{a, nullptr}, false, "at position 1"},
        // The repeat is found before the bare object's missing renderer is looked at.
        {{bare, a, b, bare}, false, "positions 0 and 3"},
        {{a, bare}, false, "no renderer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        Ref<ListedSources> component = Component({});
        for (const Ref<ME::GameObject>& object : c.sources)
            component->sources->Add(object);
        TakeLog();
        EXPECT_EQ(MergeComponentBase::ValidateSources(component, 2, nullptr, MergeValidationLevel::Thorough), c.valid);
        const std::string log = TakeLog();
        if (!c.valid)
        {
            EXPECT_TRUE(Contains(log, c.error)) << log;
            // Adding up the three phrases catches a second complaint about the same list: the row
            // with a repeated bare object must still give one.
            EXPECT_EQ(CountOf(log, "listed twice") + CountOf(log, "no renderer") + CountOf(log, "is missing"), 1u)
                << log;
        }
    }
    Ref<ListedSources> unbaked = Component({a});
    // Without an atlas result the valid source does not help, even at the Basic level.
    unbaked->result = nullptr;
    TakeLog();
    EXPECT_FALSE(MergeComponentBase::ValidateSources(unbaked, 2, nullptr, MergeValidationLevel::Basic));
    EXPECT_TRUE(Contains(TakeLog(), "no atlas result"));
}

} // namespace
} // namespace merge_test
