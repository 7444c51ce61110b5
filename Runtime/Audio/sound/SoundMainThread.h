#pragma once

// The sound layer's check that it runs on the main thread, where the kit raises its channel
// callbacks and where its lists are kept without locks.
//
// A call from another thread logs "Function <signature> may only be called from main thread!"
// and reports an assert failure: by default that stops the program; a test's assert handler
// (SetAssertHandler) turns it into a failed test, and the operation then returns at once.
bool AssertMainThread(const char* signature, const char* file, int line);

#define MIREL_SOUND_MAIN_THREAD_OR_RETURN(...)                                                         \
    do                                                                                                 \
    {                                                                                                  \
        if (!AssertMainThread(__PRETTY_FUNCTION__, __FILE__, __LINE__))                                \
            return __VA_ARGS__;                                                                        \
    } while (0)
