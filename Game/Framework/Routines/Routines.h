#pragma once

#include "Game/Framework/Routines/DependencyWaits.h"

// Factories of the framework's routine objects. Main thread only.
namespace Tarnwell
{

class Routines final : public System::Object
{
    MIREL_CLASS(Routines, System::Object, "Tarnwell", "Routines")

    // A routine that starts an operation and waits for it, up to `attempts` times; nothing runs
    // until it is stepped.
    template <class T>
    static Ref<RetryRoutine<T>> Retry(Ref<typename RetryRoutine<T>::Start> start,
                                      Ref<typename RetryRoutine<T>::Callback> onSuccess,
                                      Ref<typename RetryRoutine<T>::Callback> onFailure, int32_t attempts)
    {
        return RetryRoutine<T>::Make(attempts, start, onSuccess, onFailure);
    }
};

} // namespace Tarnwell
