#pragma once

#include "Runtime/Core/Threads/AtomicDoubleWord.h"
#include "Runtime/Core/Threads/AtomicNode.h"

// The head of a job group: a chain of nodes paired with a generation tag in one 16-byte word that
// several threads advance together. The tag only grows over a group's life; TryAddChain succeeds
// only while the tag still holds the value its caller saw, which is how a chain is parked on a
// group that has not finished. Embedded (16-byte aligned) in its owner; any thread may use it.
class AtomicTaggedList
{
public:
    struct Value
    {
        AtomicNode* list;
        uint64_t tag;
    };

    AtomicTaggedList() = default;
    AtomicTaggedList(const AtomicTaggedList&) = delete;
    AtomicTaggedList& operator=(const AtomicTaggedList&) = delete;

    void Clear() { Store(nullptr, 0); }

    Value Load()
    {
        const DoubleWord word = AtomicLoadDoubleWord(&m_Word);
        return Value{DoubleWordPointer<AtomicNode>(word), DoubleWordCounter(word)};
    }
    uint64_t LoadTag() { return Load().tag; }
    AtomicNode* LoadList() { return Load().list; }

    void Store(AtomicNode* list, uint64_t tag) { AtomicStoreDoubleWord(&m_Word, MakeDoubleWord(list, tag)); }

    // Replaces the word by {null, newTag}; returns the former list.
    AtomicNode* ExchangeList(uint64_t newTag)
    {
        return DoubleWordPointer<AtomicNode>(AtomicExchangeDoubleWord(&m_Word, MakeDoubleWord(nullptr, newTag)));
    }

    // {expectedList, expectedTag} -> {null, expectedTag + 1}, once. Returns the list on success, null
    // (word unchanged) when either field differed.
    AtomicNode* TryClaim(AtomicNode* expectedList, uint64_t expectedTag)
    {
        DoubleWord expected = MakeDoubleWord(expectedList, expectedTag);
        if (AtomicCompareExchangeDoubleWord(&m_Word, expected, MakeDoubleWord(nullptr, expectedTag + 1)))
            return expectedList;
        return nullptr;
    }

    // Puts the chain first..last in front of the list, keeping the tag, as long as the tag is
    // expectedTag. On false the chain is not added, though last's link may have been written.
    bool TryAddChain(AtomicNode* first, AtomicNode* last, uint64_t expectedTag)
    {
        DoubleWord expected = AtomicLoadDoubleWord(&m_Word);
        for (;;)
        {
            if (DoubleWordCounter(expected) != expectedTag)
                return false;
            SetNodeNext(last, DoubleWordPointer<AtomicNode>(expected));
            if (AtomicCompareExchangeDoubleWord(&m_Word, expected, MakeDoubleWord(first, expectedTag)))
                return true;
        }
    }

private:
    alignas(16) DoubleWord m_Word = 0;
};
