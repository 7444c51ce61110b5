/*
 * Builds managed Uri objects from text and compares their canonical form and network share flag,
 * then checks which texts the constructor refuses.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/System/ManagedUri.h"

#include <gtest/gtest.h>

#include <string>

using namespace Mirel::ScriptRuntime;

namespace
{
using TestGame::RaisedClass;

TEST(Uri, GivesTheCanonicalAbsoluteFormAndTellsNetworkShares)
{
    struct Case
    {
        std::string text;
        std::string absolute;
        bool unc;
    };
    // Scheme and host are lowered while path, query and fragment keep their case. Bytes outside
    // the allowed set are escaped one by one, so the two UTF-8 bytes C3 A9 become %C3%A9. An
    // existing escape such as %25 is kept, but the lone percent sign in x%y becomes %25.
    const Case cases[] = {
        {"HTTPS://Example.COM/A/b?Q=1#F", "https://example.com/A/b?Q=1#F", false},
        {"http://example.com", "http://example.com/", false},
        {"file:///tmp/a b/\xC3\xA9.txt", "file:///tmp/a%20b/%C3%A9.txt", false},
        {"file:///tmp/50%25/x%y", "file:///tmp/50%25/x%25y", false},
        {"file://localhost/tmp/x", "file://localhost/tmp/x", false},
        {"file://Server/share\\x", "file://server/share/x", true},
        {"/tmp/level 1.txt", "file:///tmp/level%201.txt", false},
        {"//server/share/x", "file://server/share/x", true},
        {"mailto:someone", "mailto:someone", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Ref<System::Uri> uri = New<System::Uri>(System::String::New(c.text.c_str(), c.text.size()));
        EXPECT_EQ(uri->get_AbsoluteUri()->ToUTF8(), c.absolute);
        EXPECT_EQ(uri->get_IsUnc(), c.unc);
    }
    for (const char* refused : {"", "relative/path", "://x", "1http://x"})
    {
        SCOPED_TRACE(refused);
        EXPECT_EQ(RaisedClass([&] { New<System::Uri>(System::String::New(refused)); }), "UriFormatException");
    }
    // A null reference raises a different exception from an empty string, which counts as badly
    // formed text.
    EXPECT_EQ(RaisedClass([] { New<System::Uri>(Ref<System::String>()); }), "ArgumentNullException");
}
} // namespace
