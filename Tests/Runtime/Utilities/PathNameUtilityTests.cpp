#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
struct PathCase
{
    const char* input;
    const char* expected;
};

using PathFunction = core::string (*)(const core::string&);

void ExpectPathCases(PathFunction function, std::initializer_list<PathCase> cases)
{
    for (const PathCase& c : cases)
        EXPECT_STREQ(function(c.input).c_str(), c.expected) << "input '" << c.input << "'";
}
}

TEST(PathNameUtility, AppendPathNameJoinsWithExactlyOneSlash)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* expected;
    };
    const Case cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"},   {"a", "", "a"},
        {"a/", "b", "a/b"},  {"a", "/b", "a/b"}, {"", "", ""},    {"/", "/", "/"},
        {"a//", "//b", "a///b"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(AppendPathName(c.a, c.b).c_str(), c.expected) << c.a << " + " << c.b;
}

TEST(PathNameUtility, Extensions)
{
    EXPECT_STREQ(AppendPathNameExtension("file", "txt").c_str(), "file.txt");
    EXPECT_STREQ(AppendPathNameExtension("file", "").c_str(), "file");

    ExpectPathCases(&GetPathNameExtension,
                    {{"file.tar.gz", "gz"}, {"dir.x/file", ""}, {"file", ""}, {"file.", ""}, {".hidden", "hidden"}});
    ExpectPathCases(&DeletePathNameExtension, {{"file.tar.gz", "file.tar"},
                                               {"dir.x/file", "dir.x/file"},
                                               {"file", "file"},
                                               {"a/b.c", "a/b"},
                                               {"dir.x/", "dir.x/"}});
}

TEST(PathNameUtility, Components)
{
    ExpectPathCases(&GetLastPathNameComponent, {{"a/b/c", "c"}, {"a/b/", ""}, {"abc", "abc"}, {"/a", "a"}, {"", ""}});
    ExpectPathCases(&DeleteLastPathNameComponent,
                    {{"a/b/c", "a/b"}, {"a/b/", "a"}, {"/a", "/"}, {"a", ""}, {"", ""}, {"a//b", "a"}, {"//a", "/"}});
    ExpectPathCases(&DeleteFirstPathNameComponent, {{"a/b/c", "b/c"}, {"abc", ""}, {"/a", "a"}, {"", ""}});
    ExpectPathCases(&RemoveLeadingSlash, {{"/a", "a"}, {"//server", "//server"}, {"a", "a"}, {"", ""}, {"/", ""}});
}

TEST(PathNameUtility, ConvertBackslashesToSlashes)
{
    core::string path("C:\\dir\\file.txt");
    ConvertBackslashesToSlashes(path);
    EXPECT_STREQ(path.c_str(), "C:/dir/file.txt");
}

TEST(PathNameUtility, SkipPathPrefix)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        bool anchored;
        const char* expected;
    };
    const Case cases[] = {
        {"Assets//a/b", "Assets", true, "a/b"},  {"x/Assets/a", "Assets", true, "x/Assets/a"},
        {"x/Assets//a", "Assets", false, "a"},   {"x/y", "Assets", false, "x/y"},
        {"/lead", "none", true, "lead"},          {"Assets", "Assets", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SkipPathPrefix(c.text, c.prefix, std::strlen(c.prefix), c.anchored), c.expected) << c.text;
}

TEST(PathNameUtility, SplitKeepsOnlyNonEmptyPieces)
{
    const char text[] = "/a//bc/d/";
    const std::vector<core::string> pieces = Split(text, sizeof(text) - 1, '/');
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_STREQ(pieces[0].c_str(), "a");
    EXPECT_STREQ(pieces[1].c_str(), "bc");
    EXPECT_STREQ(pieces[2].c_str(), "d");
    EXPECT_TRUE(Split("///", 3, '/').empty());
}
