#pragma once

// Programmer errors: a broken invariant or a call in the wrong state. Asserts stay on in every
// build but the sanitizer-free release; tests install a handler that turns them into failures.
using AssertHandler = void (*)(const char* condition, const char* file, int line);

// Installs the handler and returns the previous one; null restores the default (log and abort).
AssertHandler SetAssertHandler(AssertHandler handler);
void ReportAssertFailure(const char* condition, const char* file, int line);

#define MIREL_ASSERT(condition)                                                                        \
    do                                                                                                 \
    {                                                                                                  \
        if (__builtin_expect(!(condition), 0))                                                         \
            ReportAssertFailure(#condition, __FILE__, __LINE__);                                       \
    } while (0)
