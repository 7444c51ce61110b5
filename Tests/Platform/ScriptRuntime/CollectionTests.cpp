#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Mirel::ScriptRuntime;

namespace
{
class ScriptRuntimeCollections : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

int s_StaticCalls = 0;
void CountStatic(int32_t value)
{
    s_StaticCalls += value;
}
} // namespace

TEST_F(ScriptRuntimeCollections, DictionaryAddsFindsReplacesAndRemoves)
{
    using Map = System::Collections::Generic::Dictionary<Ref<System::String>, int32_t>;
    Ref<Map> map = Map::New();
    for (int i = 0; i < 100; ++i)
        map->Add(System::String::New(("key" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(map->Count(), 100);
    int32_t value = -1;
    // Keys compare by content, not identity.
    EXPECT_TRUE(map->TryGetValue(System::String::New("key42"), value));
    EXPECT_EQ(value, 42);
    EXPECT_THROW(map->Add(System::String::New("key42"), 0), ManagedException);
    map->Set(System::String::New("key42"), 420);
    EXPECT_EQ(map->Get(System::String::New("key42")), 420);
    EXPECT_TRUE(map->Remove(System::String::New("key7")));
    EXPECT_FALSE(map->Remove(System::String::New("key7")));
    EXPECT_FALSE(map->ContainsKey(System::String::New("key7")));
    try
    {
        map->Get(System::String::New("key7"));
        FAIL();
    }
    catch (const ManagedException& e)
    {
        EXPECT_NE(e.As<System::KeyNotFoundException>(), nullptr);
    }
    map->Add(System::String::New("again"), 1); // reuses the freed entry
    EXPECT_EQ(map->Count(), 100);
    int sum = 0;
    map->ForEach([&sum](const Ref<System::String>&, int32_t v) { sum += v; });
    EXPECT_EQ(sum, 4950 - 7 + 1 + 420 - 42);

    char* name = RuntimeApiTypeGetName(RuntimeApiClassGetType(Map::StaticClass()));
    EXPECT_STREQ(name, "System.Collections.Generic.Dictionary`2<System.String,System.Int32>");
    std::free(name);

    using IdMap = System::Collections::Generic::Dictionary<int32_t, Ref<TestGame::Mover>>;
    Ref<IdMap> ids = IdMap::New();
    ids->Set(5, New<TestGame::Mover>());
    RuntimeApiCollect();
    EXPECT_EQ(ids->Get(5)->m_Speed, 2.5f);
}

TEST_F(ScriptRuntimeCollections, DelegatesCombineRemoveAndRaiseEvents)
{
    using Handler = Delegate<void(int32_t)>;
    Ref<TestGame::Mover> mover = New<TestGame::Mover>();
    int32_t total = 0;
    int32_t* totalAddress = &total;

    Handler* lambda = Handler::FromLambda([totalAddress](int32_t v) { *totalAddress += v; });
    Handler* function = Handler::Bind<&CountStatic>();

    Event<void(int32_t)> changed;
    changed.Raise(1); // nobody listens
    changed += lambda;
    changed += function;
    changed += lambda;
    s_StaticCalls = 0;
    changed.Raise(2);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(s_StaticCalls, 2);

    changed -= lambda; // the last occurrence goes
    EXPECT_EQ(changed.m_Handlers->Count(), 2);
    changed -= function;
    changed -= lambda;
    EXPECT_FALSE(changed.HasSubscribers());

    // A closure's captured references live on the managed heap with the delegate.
    Ref<Delegate<int32_t()>> speed;
    [&speed] {
        Ref<TestGame::Mover> captured = New<TestGame::Mover>();
        captured->m_Speed = 9.0f;
        speed = Delegate<int32_t()>::FromLambda([captured]() { return static_cast<int32_t>(captured->m_Speed); });
    }();
    RuntimeApiCollect();
    EXPECT_EQ(speed->Invoke(), 9);

    using Score = Delegate<int32_t()>;
    Ref<Score> score = Score::Bind<&TestGame::Mover::Score>(mover);
    EXPECT_EQ(score->Invoke(), 10);
    EXPECT_TRUE(RuntimeApiClassIsSubclassOf(Score::StaticClass(), GetCoreClasses().multicastDelegate, false));
    char* name = RuntimeApiTypeGetName(RuntimeApiClassGetType(Handler::StaticClass()));
    EXPECT_STREQ(name, "System.Action`1<System.Int32>");
    std::free(name);
    Ref<Score> orphan = Score::Bind<&TestGame::Mover::Score>(Ref<TestGame::Mover>());
    EXPECT_THROW(orphan->Invoke(), ManagedException);
}
