#pragma once

#include "Runtime/Mono/ScriptingApi.h"

#include <cstdarg>
#include <cstddef>

// Raising managed exceptions from native code. None of these returns: control leaves as the
// runtime's native exception and the managed caller catches it. Raise only with no lock held and
// no unfinished engine state; temporaries of the raising frame are destroyed on the way out.

// Messages are cut to at most this many bytes, at a UTF-8 code-point boundary.
constexpr size_t kMaxScriptingExceptionMessageBytes = 5119;

// The message formatted and cut as a raised exception carries it.
void FormatScriptingExceptionMessageV(char (&buffer)[kMaxScriptingExceptionMessageBytes + 2], const char* format,
                                      va_list arguments);

// Creates the exception by namespace and name ("System" classes from the core library, the
// engine's own from the script manager's first image) with the message, then raises it.
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseManagedExceptionV(const char* nameSpace, const char* name, const char* format,
                                         va_list arguments);
// Raises an exception object made elsewhere (null raises NullReferenceException).
[[noreturn]] void RaiseManagedExceptionObject(ManagedObject* exception);

[[noreturn]] void RaiseNullReferenceException();
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseMirelException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseMissingMethodException(const char* signature);

// The value, or NullReferenceException "(null)" when it is null.
template <class T>
T RaiseIfNullArgument(T value)
{
    if (value == nullptr)
        RaiseNullReferenceException("(null)");
    return value;
}
