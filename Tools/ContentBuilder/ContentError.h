#pragma once

#include <string>

// A refusal of the content: carries one finished message (naming the file, object and field) out
// of the nested walks of a build; BuildContent catches it and hands the message out. Private to
// the content builder.
struct ContentError
{
    std::string message;
};

[[noreturn]] inline void Fail(const std::string& message)
{
    throw ContentError{message};
}
