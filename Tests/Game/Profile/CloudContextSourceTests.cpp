// The cloud context a component's saved data syncs with: made once, on the provider beside the
// source or on a new document store, carrying the data's version plus one.
#include "Game/Persistence/Cloud/CloudContextSource.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Persistence::CloudContext;
using Game::Persistence::CloudContextSource;
using Game::Persistence::ICloudDocumentStore;
using profile_test::Raised;
using SR::Ref;

class CloudContextSourceTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

constexpr const char* kOutOfRange = "ArgumentOutOfRangeException";

TEST_F(CloudContextSourceTest, AContextRefusesAttemptsBelowOne)
{
    for (int32_t attempts : {0, -1, INT_MIN})
        EXPECT_EQ(Raised([&] { SR::New<CloudContext>(nullptr, nullptr, attempts); }), kOutOfRange) << attempts;
    Ref<CloudContext> one = SR::New<CloudContext>(nullptr, nullptr, 1);
    EXPECT_EQ(one->attempts, 1);
}

// Called twice, the source gives the same context and logs its provider once; the provider is the
// document store on its object by default, a new one of its own when told not to take a component.
TEST_F(CloudContextSourceTest, TheContextIsMadeOnceOnTheProviderBesideItOrANewOne)
{
    Ref<ME::GameObject> object = MakeGameObject("Saves");
    Ref<ICloudDocumentStore> beside = AddScript<ICloudDocumentStore>(object);
    Ref<CloudContextSource> source = AddScript<CloudContextSource>(object);
    EXPECT_TRUE(source->useComponentProvider) << "the base takes a component's provider by default";
    source->dataVersion = 3;
    TakeLog();
    Ref<CloudContext> context = source->GetContext();
    ASSERT_FALSE(context.IsNull());
    EXPECT_EQ(context->monoBehaviour.Get(), static_cast<ME::MonoBehaviour*>(source.Get()));
    EXPECT_EQ(context->store.Get(), beside.Get());
    EXPECT_EQ(context->attempts, 4);
    EXPECT_EQ(source->GetContext().Get(), context.Get());
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, std::string(CloudContextSource::kProviderLine) + "ICloudDocumentStore"), 1u) << log;

    Ref<CloudContextSource> own = AddScript<CloudContextSource>(MakeGameObject("Other"));
    own->useComponentProvider = false;
    Ref<CloudContext> made = own->GetContext();
    ASSERT_FALSE(made->store.IsNull());
    EXPECT_NE(made->store.Get(), beside.Get());
    EXPECT_EQ(made->attempts, 1);
}

// A version of -1 or less, and the largest one, give no positive attempts: the context refuses them,
// nothing is kept, and a later call with a good version makes one.
TEST_F(CloudContextSourceTest, AVersionWithoutPositiveAttemptsFailsAndKeepsNoContext)
{
    Ref<CloudContextSource> source = AddScript<CloudContextSource>(MakeGameObject("Saves"));
    for (int32_t version : {-1, -2, INT_MAX})
    {
        source->dataVersion = version;
        EXPECT_EQ(Raised([&] { source->GetContext(); }), kOutOfRange) << version;
        EXPECT_FALSE(source->contextCreated) << version;
    }
    source->dataVersion = 0;
    EXPECT_EQ(source->GetContext()->attempts, 1);
    TakeLog();
}

} // namespace
