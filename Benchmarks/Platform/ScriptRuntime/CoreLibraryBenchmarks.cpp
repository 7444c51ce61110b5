// The core library's linked list and string builder against the standard library's: a node kept as
// a handle moved from the front to the back (the deferred call queue's pattern of cancelling and
// rescheduling), and a text built from many short words.
#include "Benchmarks/BenchmarkCompare.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/Collections/ManagedLinkedList.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"

#include <benchmark/benchmark.h>

#include <list>
#include <string>

using namespace Mirel::ScriptRuntime;

namespace
{
constexpr int kNodes = 1000;
constexpr int kWords = 1000;

// Each benchmark calls this before it creates its first managed object, so that either can run
// alone under a filter.
void OpenRuntime()
{
    RuntimeApiInitialize("Bench Root Domain");
}

void LinkedListNodeMoves(benchmark::State& state)
{
    OpenRuntime();
    using List = System::Collections::Generic::LinkedList<int32_t>;
    Ref<List> list = List::New();
    std::list<int32_t> reference;
    for (int32_t i = 0; i < kNodes; ++i)
    {
        list->AddLast(i);
        reference.push_back(i);
    }
    CompareWithReference(
        state, {.ours = "LinkedList", .reference = "std_list", .unitsPerRound = kNodes},
        [&] {
            // A round moves every node once, which restores the order: 0, 1, ... 999 becomes 1,
            // ... 999, 0 after one move and starts with 0 again after 1000. Each round therefore
            // begins from the same list.
            for (int i = 0; i < kNodes; ++i)
            {
                Ref<System::Collections::Generic::LinkedListNode<int32_t>> node = list->get_First();
                // The node is unlinked before it is added again, since a node can belong to a list
                // only once; the same node goes back in, as the handle's owner expects.
                list->Remove(node);
                list->AddLast(node);
            }
            benchmark::DoNotOptimize(list->get_First().Get());
        },
        [&] {
            // splice relinks the first node at the end without allocating or copying, the
            // counterpart of moving a kept node.
            for (int i = 0; i < kNodes; ++i)
                reference.splice(reference.end(), reference, reference.begin());
            benchmark::DoNotOptimize(reference.front());
        });
}
BENCHMARK(LinkedListNodeMoves);

void StringBuilderAppends(benchmark::State& state)
{
    OpenRuntime();
    Ref<System::String> word = System::String::New("deck");
    CompareWithReference(
        state, {.ours = "StringBuilder", .reference = "u16string", .unitsPerRound = kWords},
        [&] {
            // A new builder each round, so its growth from empty is part of the cost, as it is for
            // the u16string below.
            Ref<System::Text::StringBuilder> builder = New<System::Text::StringBuilder>();
            for (int i = 0; i < kWords; ++i)
                builder->Append(word);
            benchmark::DoNotOptimize(builder->ToString().Get());
        },
        [&] {
            std::u16string text;
            for (int i = 0; i < kWords; ++i)
                text.append(word->GetChars(), size_t(word->GetLength()));
            // The text of 4 x 1000 = 4000 UTF-16 units is turned into a managed string here too,
            // so both sides pay for the final string that ToString makes.
            benchmark::DoNotOptimize(System::String::NewUTF16(text.data(), int32_t(text.size())));
        });
}
BENCHMARK(StringBuilderAppends);
} // namespace
