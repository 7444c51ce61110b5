/*
 * Turns OBJ text into an indexed triangle mesh in one forward pass. ReadObj cuts the text into
 * lines and feeds them to a Reader, which gathers position, normal and texture-coordinate records
 * in private lists and copies them into the output mesh only when a face corner uses them. Records
 * must therefore come before the faces that name them, and records no face names are left out. The
 * first bad line stops the pass with a message; otherwise Finish runs after the last line to
 * settle the sub-mesh list.
 */
#include "Tools/ContentBuilder/Meshes/ObjReader.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <tuple>

namespace
{
// 16-bit indices address no more.
constexpr size_t kMaxVertices = 65535;

// Splits one line into words without copying: each word is a view into the caller's text and lasts
// only as long as that text. A '\r' counts as a space, so lines ending in CRLF read the same as
// those ending in LF.
struct Cursor
{
    std::string_view rest;

    void SkipSpaces()
    {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r'))
            rest.remove_prefix(1);
    }
    std::string_view Word()
    {
        SkipSpaces();
        size_t n = 0;
        while (n < rest.size() && rest[n] != ' ' && rest[n] != '\t' && rest[n] != '\r')
            ++n;
        std::string_view word = rest.substr(0, n);
        rest.remove_prefix(n);
        return word;
    }
    bool AtEnd()
    {
        SkipSpaces();
        return rest.empty();
    }
};

// std::from_chars takes no leading '+', so one is stripped first. The whole word has to be
// consumed: "1.5x" is refused although its start parses. An empty word fails too, which is how
// Floats notices a line that ends early.
bool ParseFloat(std::string_view word, float& value)
{
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

bool ParseIndex(std::string_view word, int64_t& value)
{
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

// Keeps references to the caller's name, mesh and error string, so it must not outlive them. Its
// record lists grow over the whole text, because a face may name any record read before it.
class Reader
{
public:
    Reader(const std::string& name, ObjMesh& out, std::string& error) : m_Name(name), m_Out(out), m_Error(error) {}

    bool Line(std::string_view line, size_t number)
    {
        m_Line = number;
        Cursor cursor{line};
        const std::string_view keyword = cursor.Word();
        if (keyword.empty() || keyword.front() == '#' || keyword == "o" || keyword == "s" || keyword == "mtllib")
            return true;
        if (keyword == "v" || keyword == "vn")
        {
            Vector3f v;
            if (!Floats(cursor, &v.x, 3))
                return false;
            (keyword == "v" ? m_Positions : m_Normals).push_back(v);
            return true;
        }
        if (keyword == "vt")
        {
            float uv[2];
            if (!Floats(cursor, uv, 2))
                return false;
            // A third (w) coordinate is allowed and dropped.
            float w;
            const std::string_view extra = cursor.Word();
            if (!extra.empty() && !ParseFloat(extra, w))
                return Fail("a texture coordinate needs two or three numbers");
            m_UV.push_back({uv[0], uv[1]});
            return cursor.AtEnd() || Fail("a texture coordinate needs two or three numbers");
        }
        if (keyword == "g" || keyword == "usemtl")
        {
            // A new list is opened only behind one that has triangles: "g" followed at once by
            // "usemtl" opens one list, not two. Before the first face nothing is opened, as Face
            // makes the first list itself.
            if (!m_Out.subMeshes.empty() && !m_Out.subMeshes.back().empty())
                m_Out.subMeshes.emplace_back();
            return true;
        }
        if (keyword == "f")
            return Face(cursor);
        return Fail("unknown statement '" + std::string(keyword) + "'");
    }

    bool Finish()
    {
        // A "g" or "usemtl" after the last face leaves an empty list at the back. There is at most
        // one, since Line adds none behind an empty list.
        if (!m_Out.subMeshes.empty() && m_Out.subMeshes.back().empty())
            m_Out.subMeshes.pop_back();
        if (m_Out.subMeshes.empty())
            return Fail("no faces");
        return true;
    }

private:
    struct UV
    {
        float u, v;
    };

    bool Fail(const std::string& what)
    {
        m_Error = m_Name + ":" + std::to_string(m_Line) + ": " + what;
        return false;
    }

    bool Floats(Cursor& cursor, float* values, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            if (!ParseFloat(cursor.Word(), values[i]))
                return Fail("expected " + std::to_string(count) + " numbers");
        }
        return true;
    }

    // A 1-based or negative record index into a list of `count` records: 0-based, or -1.
    static int64_t Resolve(int64_t index, size_t count)
    {
        // With 8 records, 1 gives 0, 8 gives 7, -1 gives 7 and -8 gives 0, while 0, 9 and -9 give
        // -1. The count is of the records read so far, so a negative index has to be resolved
        // while its face is being read.
        if (index > 0 && uint64_t(index) <= count)
            return index - 1;
        if (index < 0 && uint64_t(-index) <= count)
            return int64_t(count) + index;
        return -1;
    }

    bool Corner(std::string_view word, uint32_t& vertex)
    {
        std::string_view parts[3];
        int part = 0;
        for (size_t start = 0;; ++part)
        {
            // When the loop ends, `part` is the index of the last part found: "7" leaves 0, "7/2"
            // leaves 1, and "7//3" leaves 2 with an empty middle part, which means no texture
            // coordinate.
            const size_t slash = word.find('/', start);
            if (part > 2)
                return Fail("a face corner has at most three parts");
            parts[part] = word.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
            if (slash == std::string_view::npos)
                break;
            start = slash + 1;
        }
        int64_t raw = 0;
        if (!ParseIndex(parts[0], raw))
            return Fail("a face corner needs a vertex index, not '" + std::string(word) + "'");
        const int64_t position = Resolve(raw, m_Positions.size());
        if (position < 0)
            return Fail("the face names vertex " + std::to_string(raw) + ", but " + std::to_string(m_Positions.size()) +
                        " are defined");
        int64_t uv = -1;
        if (part >= 1 && !parts[1].empty())
        {
            if (!ParseIndex(parts[1], raw) || (uv = Resolve(raw, m_UV.size())) < 0)
                return Fail("the face names texture coordinate " + std::string(parts[1]) + ", but " +
                            std::to_string(m_UV.size()) + " are defined");
        }
        int64_t normal = -1;
        if (part >= 2 && !parts[2].empty())
        {
            if (!ParseIndex(parts[2], raw) || (normal = Resolve(raw, m_Normals.size())) < 0)
                return Fail("the face names normal " + std::string(parts[2]) + ", but " +
                            std::to_string(m_Normals.size()) + " are defined");
        }
        // The key holds resolved indices, so a negative index and the positive one for the same
        // record share a vertex. Two triangles of a quad that agree on two corners give 4 vertices
        // for 6 corners, indexed 0, 1, 2 and 0, 2, 3.
        const auto key = std::make_tuple(position, uv, normal);
        const auto found = m_Vertices.find(key);
        if (found != m_Vertices.end())
        {
            vertex = found->second;
            return true;
        }
        if (m_Out.positions.size() >= kMaxVertices)
            return Fail("more than 65535 distinct vertices");
        vertex = uint32_t(m_Out.positions.size());
        m_Vertices.emplace(key, vertex);
        m_Out.positions.push_back(m_Positions[size_t(position)]);
        // Normals and uv are filled even when the corner names none, to stay in step with
        // positions: vertex i owns normals[i], uv[2i] and uv[2i + 1].
        m_Out.normals.push_back(normal >= 0 ? m_Normals[size_t(normal)] : Vector3f());
        m_Out.uv.push_back(uv >= 0 ? m_UV[size_t(uv)].u : 0.0f);
        m_Out.uv.push_back(uv >= 0 ? m_UV[size_t(uv)].v : 0.0f);
        m_Out.hasNormals = m_Out.hasNormals || normal >= 0;
        m_Out.hasUV = m_Out.hasUV || uv >= 0;
        return true;
    }

    bool Face(Cursor& cursor)
    {
        std::vector<uint32_t> corners;
        while (!cursor.AtEnd())
        {
            uint32_t vertex = 0;
            if (!Corner(cursor.Word(), vertex))
                return false;
            corners.push_back(vertex);
        }
        if (corners.size() < 3)
            return Fail("a face needs at least three corners");
        if (m_Out.subMeshes.empty())
            m_Out.subMeshes.emplace_back();
        std::vector<uint32_t>& triangles = m_Out.subMeshes.back();
        // Five corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4): n corners make n - 2 triangles,
        // all in the winding of the face.
        for (size_t i = 1; i + 1 < corners.size(); ++i)
            triangles.insert(triangles.end(), {corners[0], corners[i], corners[i + 1]});
        return true;
    }

    const std::string& m_Name;
    ObjMesh& m_Out;
    std::string& m_Error;
    size_t m_Line = 0;
    std::vector<Vector3f> m_Positions;
    std::vector<Vector3f> m_Normals;
    std::vector<UV> m_UV;
    std::map<std::tuple<int64_t, int64_t, int64_t>, uint32_t> m_Vertices;
};
} // namespace

bool ReadObj(std::string_view text, const std::string& name, ObjMesh& out, std::string& error)
{
    out = ObjMesh();
    Reader reader(name, out, error);
    size_t number = 0;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may have no '\n'. substr accepts npos as "the rest", but remove_prefix
        // needs a real length.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!reader.Line(line, ++number))
            return false;
    }
    return reader.Finish();
}

bool HaveSameFaces(const ObjMesh& a, const ObjMesh& b)
{
    // Equal index lists are enough, because vertices are numbered by first use; where the vertices
    // lie is not compared.
    return a.positions.size() == b.positions.size() && a.subMeshes == b.subMeshes;
}
