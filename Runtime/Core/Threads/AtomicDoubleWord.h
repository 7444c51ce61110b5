#pragma once

#include <cstdint>

// Sixteen-byte atomics for the lock-free containers: a {pointer, counter} pair that is only ever
// updated as a whole, and read as a whole wherever the value itself is the answer.
//
// The __sync builtins on a 128-bit integer inline `lock cmpxchg16b` (the build passes -mcx16);
// std::atomic and the __atomic builtins of this size would go through libatomic instead. Every
// operation is a full barrier, so it gives any acquire and release ordering its callers ask for,
// and the thread sanitizer instruments each one as a 128-bit atomic. A read is a
// compare-and-swap of 0 with 0: it never changes the word, but it is a single 16-byte access.

__extension__ typedef unsigned __int128 DoubleWord;

static_assert(sizeof(void*) == 8, "the {pointer, counter} word assumes 64-bit pointers");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the pointer is the half at the lower address");

// Pointer in the low half, counter in the high half.
inline DoubleWord MakeDoubleWord(const void* pointer, uint64_t counter)
{
    return (static_cast<DoubleWord>(counter) << 64) | reinterpret_cast<uintptr_t>(pointer);
}

template <class T>
inline T* DoubleWordPointer(DoubleWord word)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

inline uint64_t DoubleWordCounter(DoubleWord word)
{
    return static_cast<uint64_t>(word >> 64);
}

// `word` must be 16-byte aligned.
inline DoubleWord AtomicLoadDoubleWord(DoubleWord* word)
{
    return __sync_val_compare_and_swap(word, DoubleWord(0), DoubleWord(0));
}

// The starting value of a compare-and-swap loop, read without taking the cache line for writing
// (the 16-byte read above does, which under contention costs as much as the swap itself). The
// two halves are separate 8-byte atomic reads, so the value may be torn between two updates; a
// torn value only makes the following swap fail, and the retry then starts from what the swap
// observed. Each half on its own is a value the word really held, so the pointer is one that was
// installed (safe to follow under the containers' rule that nodes outlive them). Both reads are
// acquires, so whatever the caller reads through the pointer is read after the counter: a swap
// that then succeeds proves that the node was at the top the whole time, not in an older life.
inline DoubleWord LoadDoubleWordForSwap(DoubleWord* word)
{
    typedef uint64_t __attribute__((may_alias)) Half;
    Half* halves = reinterpret_cast<Half*>(word);
    const uint64_t pointer = __atomic_load_n(&halves[0], __ATOMIC_ACQUIRE);
    const uint64_t counter = __atomic_load_n(&halves[1], __ATOMIC_ACQUIRE);
    return (static_cast<DoubleWord>(counter) << 64) | pointer;
}

// On failure `expected` receives the value found, so retry loops restart from what the failed
// swap observed.
inline bool AtomicCompareExchangeDoubleWord(DoubleWord* word, DoubleWord& expected, DoubleWord desired)
{
    const DoubleWord observed = __sync_val_compare_and_swap(word, expected, desired);
    if (observed == expected)
        return true;
    expected = observed;
    return false;
}

inline DoubleWord AtomicExchangeDoubleWord(DoubleWord* word, DoubleWord desired)
{
    // The first guess costs nothing to be wrong: the failed swap reports the real value.
    DoubleWord expected = 0;
    while (!AtomicCompareExchangeDoubleWord(word, expected, desired))
    {
    }
    return expected;
}

inline void AtomicStoreDoubleWord(DoubleWord* word, DoubleWord value)
{
    AtomicExchangeDoubleWord(word, value);
}

// The processor's spin-wait hint, for loops that wait on another thread.
inline void CpuYield()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Exponential back-off for a compare-and-swap loop that lost a race: waiting a little before the
// retry lets the winner's cache line settle instead of every thread fighting over it, which is
// what makes the containers beat a lock under contention. Capped near a microsecond.
class SpinBackoff
{
public:
    void Pause()
    {
        for (int i = 0; i < m_Spins; ++i)
            CpuYield();
        if (m_Spins < kMaxSpins)
            m_Spins *= 2;
    }

private:
    static constexpr int kMaxSpins = 64;
    int m_Spins = 1;
};
