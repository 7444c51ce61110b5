#pragma once

#include <cstdint>

// The table of runtime initialize and clean-up callbacks. Each engine module registers its pairs,
// each with an order number, from its one registration function; the player's list of modules
// calls those functions in start-up order before the runtime starts. The start-up then runs every
// initialize callback sorted by order once the memory manager is ready (equal orders in the order
// they were registered, so the list decides), and the shut-down runs every clean-up callback in
// the reverse of that order. Orders used by the engine: -1 runs first, 0 for most modules, 1 after
// the others. Nothing registers from a static initialiser: a module whose object file no one
// links would silently drop out.
//
// Constant-initialised, so it is usable before any dynamic initialiser has run. Not locked:
// registration and both passes belong to the main thread. The process has one,
// GetRuntimeCallbackRegistry(); tests make their own.
class RuntimeCallbackRegistry
{
public:
    using Callback = void (*)(void* userData);
    static constexpr int kMaxEntries = 350;

    constexpr RuntimeCallbackRegistry() = default;
    RuntimeCallbackRegistry(const RuntimeCallbackRegistry&) = delete;
    RuntimeCallbackRegistry& operator=(const RuntimeCallbackRegistry&) = delete;

    // Appends an entry; either callback may be null. The 351st registration ends the process with
    // exit status -1.
    void Register(Callback initialize, Callback cleanup, int order, void* userData);

    // Sorts the entries by ascending order (entries of equal order keep their registration order)
    // and calls every initialize callback that has not run yet. Entries registered by an
    // initialize callback are appended and run later in the same pass, after the sorted ones.
    void RunInitializeCallbacks();

    // Calls every clean-up callback from the last entry to the first, whether or not its
    // initialize callback ran. The entries stay.
    void RunCleanupCallbacks();

    int GetCount() const { return m_Count; }
    // True when an entry with exactly these callbacks and user data is registered.
    bool Contains(Callback initialize, Callback cleanup, const void* userData) const;
    // True when every entry of the other table, with its order, is registered here as well.
    bool Contains(const RuntimeCallbackRegistry& other) const;

private:
    struct Entry
    {
        int32_t order = 0;
        void* userData = nullptr;
        Callback initialize = nullptr;
        Callback cleanup = nullptr;
        bool done = false;
    };

    Entry m_Entries[kMaxEntries] = {};
    int32_t m_Count = 0;
};

RuntimeCallbackRegistry& GetRuntimeCallbackRegistry();
