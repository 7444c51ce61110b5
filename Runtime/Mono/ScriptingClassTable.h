#pragma once

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoManager.h"

// The storage behind a subsystem's table of managed classes and methods looked up once by name.
// The table is built on first use, and that first build also registers the rebuild and the release
// with the script manager, so that the table follows the managed code when it is reloaded. Tables
// live under the script manager's label. Main thread only; no lock.
//
//   void FillTable(PhysicsScriptingClasses& table)
//   {
//       table.collision = RequireScriptingClass("MirelEngine.dll", "MirelEngine", "Collision");
//   }
//   using Storage = ScriptingClassTable<PhysicsScriptingClasses, &FillTable>;
//   const PhysicsScriptingClasses& GetPhysicsScriptingClasses() { return Storage::Get(); }
//
// Each instantiation is one table: give it a fill function of the owner's own translation unit.
template <class Table, void (*Fill)(Table&)>
class ScriptingClassTable
{
public:
    // The table, built on first use; the same table until it is released.
    static const Table& Get()
    {
        if (s_Table == nullptr)
        {
            // Registered once: the manager keeps a fixed number of pairs, and a rebuilt table is
            // still this table's business.
            if (!s_PairRegistered)
            {
                s_PairRegistered = true;
                RegisterCallbackPair(&Rebuild, &Release);
            }
            Build();
        }
        return *s_Table;
    }

    // Null until the table is built, and again once it is released.
    static const Table* IfBuilt() { return s_Table; }

    static void Rebuild()
    {
        Release();
        Build();
    }

    static void Release()
    {
        Table* table = s_Table;
        s_Table = nullptr;
        MIREL_DELETE(table, kMemScriptManager);
    }

private:
    // Published only once filled: a half-built table is never seen.
    static void Build()
    {
        Table* table = MIREL_NEW(Table, kMemScriptManager);
        Fill(*table);
        s_Table = table;
    }

    static inline Table* s_Table = nullptr;
    static inline bool s_PairRegistered = false;
};
