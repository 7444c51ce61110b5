// Reads the input as the raw header lines of responses, as a server may send them (split at each
// line feed), through the connection's response handling into the header text the engine parses.
// Every block the handling ends gives a text of one status line and one "name: value" line per
// field: no carriage return or stray line feed from a field reaches it, so a server cannot make up
// fields or lines of its own, and the content length is a length or none.
#include "Classes/Mirel/WWWConnection.h"
#include "Fuzz/FuzzTarget.h"
#include "Platform/UrlLoading/UrlConnection.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

using Mirel::UrlLoading::ResponseHeaderParser;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ResponseHeaderParser parser;
    size_t at = 0;
    while (at < input.size())
    {
        const size_t end = std::min(input.find('\n', at), input.size() - 1);
        const std::string_view line = input.substr(at, end - at + 1);
        at = end + 1;
        if (!parser.AddLine(line))
            continue;
        fuzz::Require(parser.HasStatus() && parser.GetStatus() >= 0 && parser.GetStatus() <= 999);
        fuzz::Require(parser.GetContentLength() >= -1);
        const std::string text = MirelWWWConnectionDelegate::MakeHeaderText(parser.GetStatus(), parser.GetHeaders());
        fuzz::Require(text.find('\r') == std::string::npos);
        fuzz::Require(!text.empty() && text.back() == '\n');
        fuzz::Require(size_t(std::count(text.begin(), text.end(), '\n')) == parser.GetHeaders().size() + 1);
        fuzz::Require(text.rfind("Status: HTTP/1.1 ", 0) == 0);
        for (const auto& field : parser.GetHeaders())
            fuzz::Require(!field.first.empty() && field.first.find_first_of(": \t\r\n") == std::string::npos);
    }
    return 0;
}
