#pragma once

// Immediate destruction held back while engine code walks raw object pointers across script calls.

#include "Runtime/BaseClasses/Object.h"

// The rule. Some engine code holds raw pointers to components across calls into scripts: a
// camera's cull and render turn, and the walks over renderers, cameras, image filters and probes
// that send "OnWillRenderObject", "OnBecameVisible", "OnBecameInvisible", "OnPreRender" and their
// kin. Such code opens a DestructionDeferralScope for as long as it holds them. While any scope is
// open, the high-level destroy (DestroyObjectHighLevel) of a game object or component that the
// installed test claims does not run: the object is queued and marked instead. From then on every
// such walk skips a marked object (IsDestructionDeferred: the object, its game object or an
// ancestor is queued) and re-reads its size after each callback, so nothing the walk holds is
// freed under it. When the outermost scope closes, the queue is destroyed in the order of the
// requests, through the same high-level destroy. A destruction thus waits at most for the end of
// the turn or walk that was running; until then the object stays whole and keeps its twin, so its
// OnDisable and OnDestroy run as usual at the end. Objects that are not game objects or components
// (assets) are never deferred. Main thread.
class DestructionDeferralScope
{
public:
    DestructionDeferralScope();
    // The outermost scope destroys what was queued.
    ~DestructionDeferralScope();
    DestructionDeferralScope(const DestructionDeferralScope&) = delete;
    DestructionDeferralScope& operator=(const DestructionDeferralScope&) = delete;
};

// Which game objects and components a walk may be holding; the render road installs its own with
// its class set-up (for a game object it answers for the whole hierarchy). Null claims nothing.
using DestructionDeferralTest = bool (*)(const Object& object);
void SetDestructionDeferralTest(DestructionDeferralTest test);

bool IsDestructionDeferralOpen();
// True while anything is queued: walks test this before asking about each element.
bool IsAnyDestructionDeferred();
// The object, its game object or one of that game object's ancestors waits in the queue.
bool IsDestructionDeferred(const Object& object);
// For the high-level destroy: while a scope is open and the test claims the object, queues it
// (once) and answers true; the caller then does nothing more.
bool DeferDestructionIfClaimed(Object& object, bool skipDependencyCheck);
