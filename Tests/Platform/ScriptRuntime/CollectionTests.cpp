/*
 * Exercises the script runtime's containers and delegates from C++, both through their typed
 * methods and through method records looked up by name. Failures inside the runtime arrive as
 * ManagedException, which carries a managed exception object, so the tests check that object's
 * class as well as the throw. Several tests force a collection with RuntimeApiCollect while an
 * object is referenced only from inside a container or a closure, then read the object back to
 * show that the reference was traced. Keys and elements compare by content, and a box matches only
 * a box of the same class.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

using namespace Mirel::ScriptRuntime;

namespace
{
class ScriptRuntimeCollections : public testing::Test
{
protected:
    // Runs before each test, so opening the assembly has to bear being repeated within one
    // process.
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

// Sums the values passed in, not the number of calls: one Raise(2) adds 2. It outlives a test,
// which is why it is set to 0 before use.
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
    // Written as try and catch because EXPECT_THROW would show only the C++ type; As returns null
    // when the managed exception is of another class.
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
    // 0 to 99 add up to 4950; key7 went with its 7, "again" brought 1, and key42 changed from 42
    // to 420, which makes 5322.
    EXPECT_EQ(sum, 4950 - 7 + 1 + 420 - 42);

    char* name = RuntimeApiTypeGetName(RuntimeApiClassGetType(Map::StaticClass()));
    EXPECT_STREQ(name, "System.Collections.Generic.Dictionary`2<System.String,System.Int32>");
    // The name is handed over in malloc memory, so the caller frees it with std::free, not delete.
    std::free(name);

    using IdMap = System::Collections::Generic::Dictionary<int32_t, Ref<TestGame::Mover>>;
    Ref<IdMap> ids = IdMap::New();
    // The dictionary holds the one reference to this object during the collection, so reading its
    // speed afterwards shows that value slots are traced.
    ids->Set(5, New<TestGame::Mover>());
    RuntimeApiCollect();
    EXPECT_EQ(ids->Get(5)->m_Speed, 2.5f);
}

TEST_F(ScriptRuntimeCollections, AStringKeyedDictionaryComparesThroughItsComparer)
{
    using Map = System::Collections::Generic::Dictionary<Ref<System::String>, int32_t>;
    Ref<Map> map = Map::New(System::StringComparer::get_OrdinalIgnoreCase());
    for (int i = 0; i < 40; ++i)
        map->Add(System::String::New(("Key-" + std::to_string(i)).c_str()), i);
    int32_t value = -1;
    // Hashing has to follow the comparer too: if "KEY-17" and "Key-17" hashed differently, the
    // lookup would miss even though the comparer calls them equal.
    EXPECT_TRUE(map->TryGetValue(System::String::New("KEY-17"), value));
    EXPECT_EQ(value, 17);
    // The upper-case mapping of whole code points: \u00e9 and \u00c9 are one key.
    map->Set(System::String::New("caf\xC3\xA9"), 1);
    map->Set(System::String::New("CAF\xC3\x89"), 2);
    // Forty numbered keys plus one: the second Set replaced the value of the first instead of
    // adding a key.
    EXPECT_EQ(map->Count(), 41);
    EXPECT_EQ(map->Get(System::String::New("Caf\xC3\xA9")), 2);
    EXPECT_TRUE(map->Remove(System::String::New("key-0")));
    EXPECT_FALSE(map->ContainsKey(System::String::New("KEY-0")));
    EXPECT_THROW(map->Add(System::String::New("kEy-1"), 0), ManagedException);
    Ref<Map> ordinal = Map::New(System::StringComparer::get_Ordinal());
    ordinal->Add(System::String::New("a"), 1);
    EXPECT_FALSE(ordinal->ContainsKey(System::String::New("A")));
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
    // The lambda is subscribed twice and the function once, so the total grows by 2 + 2 = 4 and
    // s_StaticCalls by 2.
    changed.Raise(2);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(s_StaticCalls, 2);

    // Leaves lambda and function in the list. The two removals that follow must empty it entirely,
    // so that HasSubscribers turns false.
    changed -= lambda; // the last occurrence goes
    EXPECT_EQ(changed.m_Handlers->Count(), 2);
    changed -= function;
    changed -= lambda;
    EXPECT_FALSE(changed.HasSubscribers());

    // A closure's captured references live on the managed heap with the delegate.
    Ref<Delegate<int32_t()>> speed;
    // Called on the spot so that the local reference is gone before the collection; from then on
    // only the delegate's closure keeps the Mover alive.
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
    // Binding to a null target is accepted, and the failure comes at Invoke as a managed
    // exception.
    Ref<Score> orphan = Score::Bind<&TestGame::Mover::Score>(Ref<TestGame::Mover>());
    EXPECT_THROW(orphan->Invoke(), ManagedException);
}

namespace
{
// True only for an exception whose class is exactly E: As alone could also accept a derived class,
// so the runtime class is compared as well. Returns false when nothing is raised; C++ exceptions
// of other types pass through.
template <class E>
bool RaisesManaged(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const ManagedException& e)
    {
        return e.As<E>() != nullptr && e.GetException()->GetRuntimeClass() == E::StaticClass();
    }
    return false;
}

Ref<System::Object> Text(const char* text)
{
    return Ref<System::Object>(System::String::New(text));
}
} // namespace

TEST_F(ScriptRuntimeCollections, ArrayListKeepsOrderAndRefusesBadIndexes)
{
    using System::Collections::ArrayList;
    Ref<ArrayList> list = ArrayList::New();
    EXPECT_EQ(list->Add(Box(1)), 0);
    EXPECT_EQ(list->Add(Text("two")), 1);
    EXPECT_EQ(list->Add(nullptr), 2);
    list->Insert(0, Box(0.5f));
    list->Insert(4, Box(3)); // at Count: appends
    ASSERT_EQ(list->get_Count(), 5);
    EXPECT_EQ(Unbox<float>(list->get_Item(0)), 0.5f);
    EXPECT_EQ(Unbox<int32_t>(list->get_Item(4)), 3);

    // Elements compare by Equals: boxes by value, strings by content, null with null.
    EXPECT_EQ(list->IndexOf(Box(1)), 1);
    EXPECT_TRUE(list->Contains(Text("two")));
    EXPECT_EQ(list->IndexOf(nullptr), 3);
    EXPECT_FALSE(list->Contains(Box(int64_t{1}))); // another class of box
    // The list goes from 0.5, 1, "two", null, 3 to 0.5, 1, null, 3. Removing an absent element
    // changes nothing, and RemoveAt(0) then leaves 1, null, 3.
    list->Remove(Text("two"));
    list->Remove(Text("absent"));
    list->RemoveAt(0);
    ASSERT_EQ(list->get_Count(), 3);
    EXPECT_EQ(Unbox<int32_t>(list->get_Item(0)), 1);
    list->set_Item(1, Text("set"));
    EXPECT_EQ(ToUTF8(static_cast<System::String*>(list->get_Item(1).GetObject())), "set");

    // Count is 3, the first index past the end for reads, writes and RemoveAt. Insert accepts 3 as
    // an append, so its first bad index is 4.
    const std::function<void()> badIndexes[] = {
        [&] { list->get_Item(3); }, [&] { list->get_Item(-1); }, [&] { list->set_Item(3, nullptr); },
        [&] { list->RemoveAt(3); }, [&] { list->Insert(4, nullptr); },
    };
    for (const auto& bad : badIndexes)
        EXPECT_TRUE(RaisesManaged<System::ArgumentOutOfRangeException>(bad));
    EXPECT_THROW(Unbox<float>(list->get_Item(0)), ManagedException);

    // Elements referenced only by the list survive a collection; Clear lets them go.
    Ref<ArrayList> movers = ArrayList::New();
    for (int i = 0; i < 50; ++i)
    {
        Ref<TestGame::Mover> mover = New<TestGame::Mover>();
        mover->m_Speed = static_cast<float>(i);
        movers->Add(Ref<System::Object>(mover.Get()));
    }
    RuntimeApiCollect();
    float sum = 0;
    for (int32_t i = 0; i < movers->get_Count(); ++i)
        sum += static_cast<TestGame::Mover*>(movers->get_Item(i).GetObject())->m_Speed;
    EXPECT_EQ(sum, 1225.0f);
    // The array is a copy of its own: it keeps its 50 elements after Clear has emptied the list.
    Ref<System::Collections::ArrayList::Items> copy = movers->ToArray();
    movers->Clear();
    EXPECT_EQ(movers->get_Count(), 0);
    EXPECT_EQ(copy->GetLength(), 50);
    EXPECT_TRUE(RaisesManaged<System::ArgumentOutOfRangeException>([&] { movers->get_Item(0); }));
}

TEST_F(ScriptRuntimeCollections, ArrayListEnumeratorStopsWhenTheListChanges)
{
    using System::Collections::ArrayList;
    Ref<ArrayList> list = ArrayList::New();
    for (int32_t i = 0; i < 3; ++i)
        list->Add(Box(i));
    Ref<System::Collections::IEnumerator> items = list->GetEnumerator();
    // An enumerator starts before the first element, so get_Current raises until MoveNext has
    // returned true, and it raises again once the end is passed.
    EXPECT_TRUE(RaisesManaged<System::InvalidOperationException>([&] { items->get_Current(); }));
    int32_t sum = 0;
    while (items->MoveNext())
        sum += Unbox<int32_t>(items->get_Current());
    EXPECT_EQ(sum, 3);
    EXPECT_FALSE(items->MoveNext());
    EXPECT_TRUE(RaisesManaged<System::InvalidOperationException>([&] { items->get_Current(); }));
    items->Reset();
    EXPECT_TRUE(items->MoveNext());
    // The list now holds four elements, which is why the Add called by name further down returns
    // index 4. The change also makes the enumerator unusable, though it still had elements to
    // visit.
    list->Add(Box(3));
    EXPECT_TRUE(RaisesManaged<System::InvalidOperationException>([&] { items->MoveNext(); }));

    // Through the interface's method records, as the bridge calls it by name.
    MethodRecord* add = RuntimeApiObjectGetVirtualMethod(
        list.Get(), RuntimeApiClassGetMethodFromName(System::Collections::IList::StaticClass(), "Add", 1));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(RuntimeApiMethodGetClass(add), ArrayList::StaticClass());
    // A reference argument is passed as the object pointer itself. The int32 result comes back
    // boxed, so RuntimeApiObjectUnbox is needed to reach the number.
    void* arguments[] = {System::String::New("by name")};
    System::Object* index = RuntimeApiInvokeMethod(add, list.Get(), arguments, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiObjectUnbox(index)), 4);
    EXPECT_TRUE(RuntimeApiClassIsSubclassOf(ArrayList::StaticClass(), System::Collections::IEnumerable::StaticClass(), true));
}

TEST_F(ScriptRuntimeCollections, HashtableMapsObjectKeysAndEnumeratesEntries)
{
    using System::Collections::Hashtable;
    Ref<Hashtable> table = Hashtable::New();
    EXPECT_EQ(table->get_Count(), 0);
    // A missing key reads as null here, where the generic dictionary raises. As null is also a
    // legal value, only Contains can tell the two cases apart.
    EXPECT_TRUE(table->get_Item(Text("missing")).IsNull());
    table->Add(Text("name"), Text("bridge"));
    table->Add(Box(7), Box(1.5));
    table->set_Item(Text("name"), Text("ramp")); // the indexer replaces
    table->set_Item(Text("count"), nullptr); // a null value is a value
    ASSERT_EQ(table->get_Count(), 3);
    EXPECT_EQ(ToUTF8(static_cast<System::String*>(table->get_Item(Text("name")).GetObject())), "ramp");
    EXPECT_EQ(Unbox<double>(table->get_Item(Box(7))), 1.5);
    EXPECT_TRUE(table->Contains(Text("count")));
    EXPECT_TRUE(table->ContainsKey(Box(7)));
    EXPECT_FALSE(table->Contains(Box(int64_t{7})));
    EXPECT_TRUE(table->ContainsValue(nullptr));
    EXPECT_TRUE(table->ContainsValue(Box(1.5)));

    EXPECT_TRUE(RaisesManaged<System::ArgumentException>([&] { table->Add(Text("name"), nullptr); }));
    const std::function<void()> nullKeys[] = {
        [&] { table->Add(nullptr, Box(1)); }, [&] { table->get_Item(nullptr); },
        [&] { table->set_Item(nullptr, nullptr); }, [&] { table->Remove(nullptr); },
    };
    for (const auto& bad : nullKeys)
        EXPECT_TRUE(RaisesManaged<System::ArgumentNullException>(bad));

    table->Remove(Text("count"));
    table->Remove(Text("never there"));
    EXPECT_EQ(table->get_Count(), 2);

    // Keys and values come in the same order as the entries of the enumerator.
    Ref<System::Collections::ArrayList> keys =
        RefCast<System::Collections::ArrayList>(Ref<System::Object>(dynamic_cast<System::Object*>(table->get_Keys().Get())));
    Ref<System::Collections::ArrayList> values =
        RefCast<System::Collections::ArrayList>(Ref<System::Object>(dynamic_cast<System::Object*>(table->get_Values().Get())));
    ASSERT_FALSE(keys.IsNull());
    ASSERT_EQ(keys->get_Count(), 2);
    Ref<System::Collections::IEnumerator> entries = table->GetEnumerator();
    // The entry accessors belong to a second interface of the same enumerator object, so both
    // pointers share one position: MoveNext on entries also moves dictionaryEntries.
    auto* dictionaryEntries = dynamic_cast<System::Collections::IDictionaryEnumerator*>(entries.Get());
    ASSERT_NE(dictionaryEntries, nullptr);
    int32_t seen = 0;
    while (entries->MoveNext())
    {
        // Compares object pointers, not contents: the enumerator must return the very objects that
        // the key and value lists hold, in the same order.
        EXPECT_EQ(dictionaryEntries->get_Key().GetObject(), keys->get_Item(seen).GetObject());
        EXPECT_EQ(dictionaryEntries->get_Value().GetObject(), values->get_Item(seen).GetObject());
        Ref<System::Object> current = entries->get_Current();
        ASSERT_EQ(current->GetRuntimeClass(), System::Collections::DictionaryEntry::StaticClass());
        EXPECT_EQ(Unbox<System::Collections::DictionaryEntry>(current)._key.GetObject(), keys->get_Item(seen).GetObject());
        ++seen;
    }
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(RaisesManaged<System::InvalidOperationException>([&] { dictionaryEntries->get_Key(); }));
    entries->Reset();
    EXPECT_TRUE(entries->MoveNext());
    table->set_Item(Box(8), nullptr);
    EXPECT_TRUE(RaisesManaged<System::InvalidOperationException>([&] { entries->MoveNext(); }));

    // Filled by name, the way native code converts a dictionary: "Add" with two object arguments.
    MethodRecord* add = RuntimeApiClassGetMethodFromName(Hashtable::StaticClass(), "Add", 2);
    ASSERT_NE(add, nullptr);
    Ref<Hashtable> converted = Hashtable::New();
    for (int i = 0; i < 200; ++i)
    {
        const std::string key = "k" + std::to_string(i);
        // An object array entry for a value type must be a box. Boxing copies i, so "k123" still
        // reads 123 after the loop has moved on.
        void* arguments[] = {System::String::New(key.c_str()), RuntimeApiObjectBox(GetCoreClasses().int32, &i)};
        System::Object* exception = nullptr;
        RuntimeApiInvokeMethod(add, converted.Get(), arguments, &exception);
        ASSERT_EQ(exception, nullptr);
    }
    RuntimeApiCollect();
    EXPECT_EQ(converted->get_Count(), 200);
    EXPECT_EQ(Unbox<int32_t>(converted->get_Item(Text("k123"))), 123);
    converted->Clear();
    EXPECT_EQ(converted->get_Count(), 0);
    EXPECT_FALSE(converted->Contains(Text("k1")));
}
