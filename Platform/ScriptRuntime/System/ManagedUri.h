#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// System.Uri, as far as the script layers use it: an absolute URI read from its text, its
// canonical absolute form and whether it names a file on a network share. The text is either
// "scheme:" and the rest, or an absolute local path ("/..."; "//host/share/..." is a share), which
// becomes a file URI. The scheme and the host are lower-cased; in the rest, spaces, controls,
// bytes outside ASCII (as UTF-8) and the characters a URI may not hold are percent-escaped, and a
// file URI's backslashes become slashes. Any thread.
namespace System
{
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(UriFormatException, FormatException, "System", "UriFormatException",
                                      "Invalid URI: The format of the URI could not be determined.")

class Uri final : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Uri, Object, "System", "Uri")

    // Null raises ArgumentNullException; a text that is neither form raises UriFormatException.
    explicit Uri(Ref<String> uriString);

    Ref<String> get_AbsoluteUri() { return m_AbsoluteUri; }
    // A file URI with a host other than "localhost".
    bool get_IsUnc() { return m_IsUnc; }
    Ref<String> ToString() { return m_AbsoluteUri; }

    MIREL_METHOD(get_AbsoluteUri)
    MIREL_METHOD(get_IsUnc)
    MIREL_METHOD(ToString)

    MIREL_FIELD_F(Ref<String>, m_AbsoluteUri, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_IsUnc, Mirel::ScriptRuntime::kFieldPrivate) = false;
};
} // namespace System

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
void RegisterUriClasses(AssemblyImage* image);
} // namespace Mirel::ScriptRuntime
