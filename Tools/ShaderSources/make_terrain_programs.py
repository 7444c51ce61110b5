#!/usr/bin/env python3
"""Writes the compiled sub-programs of the terrain's Standard and Specular shaders into Content/:
TerrainSplat-Standard, TerrainSplat-Standard-AddPass, TerrainSplat-Specular,
TerrainSplat-Specular-AddPass and TerrainSplat-Specular-Base, each a .programs.json beside its .shader.
Each program is written once in OpenGL ES 2 GLSL and converted to OpenGL ES 3; the splat passes have a
second variant with the keyword _TERRAIN_NORMAL_MAP, which bends the normal by the layers' normal maps.
The records come in the order the .shader files index them: ES 2 without and with the keyword, then
ES 3 the same. Deterministic: the same bytes on every run."""
import json
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Content")
NORMAL_MAP = "_TERRAIN_NORMAL_MAP"

# Splat passes: four layers by the control texture's channels, lit per pixel by the main directional
# light, the first pass with the ambient's constant term.
SPLAT_VERTEX = """attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _Splat0_ST;
uniform highp vec4 _Splat1_ST;
uniform highp vec4 _Splat2_ST;
uniform highp vec4 _Splat3_ST;
varying highp vec2 controlUV;
varying highp vec4 uv01;
varying highp vec4 uv23;
varying highp vec3 worldPos;
varying mediump vec3 worldNormal;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    worldPos = (_Object2World * _glesVertex).xyz;
    worldNormal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    controlUV = _glesMultiTexCoord0.xy;
    uv01 = vec4(_glesMultiTexCoord0.xy * _Splat0_ST.xy + _Splat0_ST.zw, _glesMultiTexCoord0.xy * _Splat1_ST.xy + _Splat1_ST.zw);
    uv23 = vec4(_glesMultiTexCoord0.xy * _Splat2_ST.xy + _Splat2_ST.zw, _glesMultiTexCoord0.xy * _Splat3_ST.xy + _Splat3_ST.zw);
}"""

SPLAT_FRAGMENT_HEAD = """precision mediump float;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
uniform highp vec3 _WorldSpaceCameraPos;
uniform vec4 mirel_SHAr;
uniform vec4 mirel_SHAg;
uniform vec4 mirel_SHAb;
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
#ifdef _TERRAIN_NORMAL_MAP
uniform sampler2D _Normal0;
uniform sampler2D _Normal1;
uniform sampler2D _Normal2;
uniform sampler2D _Normal3;
#endif
varying highp vec2 controlUV;
varying highp vec4 uv01;
varying highp vec4 uv23;
varying highp vec3 worldPos;
varying mediump vec3 worldNormal;
// The surface normal, bent by the layers' normal maps along the terrain's x and z.
vec3 SurfaceNormal(vec4 weights) {
    vec3 n = normalize(worldNormal);
#ifdef _TERRAIN_NORMAL_MAP
    vec3 t = normalize(vec3(n.y, -n.x, 0.0));
    vec3 b = cross(t, n);
    vec3 bent = weights.r * (texture2D(_Normal0, uv01.xy).xyz * 2.0 - 1.0)
        + weights.g * (texture2D(_Normal1, uv01.zw).xyz * 2.0 - 1.0)
        + weights.b * (texture2D(_Normal2, uv23.xy).xyz * 2.0 - 1.0)
        + weights.a * (texture2D(_Normal3, uv23.zw).xyz * 2.0 - 1.0);
    n = normalize(t * bent.x + b * bent.y + n * max(bent.z, 0.001));
#endif
    return n;
}
"""

STANDARD_FRAGMENT = """uniform float _Metallic0;
uniform float _Metallic1;
uniform float _Metallic2;
uniform float _Metallic3;
uniform float _Smoothness0;
uniform float _Smoothness1;
uniform float _Smoothness2;
uniform float _Smoothness3;
void main() {
    vec4 weights = texture2D(_Control, controlUV);
    vec4 s0 = texture2D(_Splat0, uv01.xy);
    vec4 s1 = texture2D(_Splat1, uv01.zw);
    vec4 s2 = texture2D(_Splat2, uv23.xy);
    vec4 s3 = texture2D(_Splat3, uv23.zw);
    float coverage = dot(weights, vec4(1.0));
    vec3 albedo = weights.r * s0.rgb + weights.g * s1.rgb + weights.b * s2.rgb + weights.a * s3.rgb;
    float metallic = dot(weights, vec4(_Metallic0, _Metallic1, _Metallic2, _Metallic3));
    float gloss = dot(weights, vec4(s0.a * _Smoothness0, s1.a * _Smoothness1, s2.a * _Smoothness2, s3.a * _Smoothness3));
    if (coverage > 0.0) { metallic /= coverage; gloss /= coverage; }
    vec3 n = SurfaceNormal(weights);
    vec3 l = _WorldSpaceLightPos0.xyz;
    vec3 h = normalize(l + normalize(_WorldSpaceCameraPos - worldPos));
    float diffuse = max(0.0, dot(n, l));
    float power = exp2(10.0 * gloss + 1.0);
    float specular = pow(max(0.0, dot(n, h)), power) * (power + 2.0) * 0.125 * diffuse;
    vec3 specularColour = mix(vec3(0.04) * coverage, albedo, metallic);
    vec3 light = %(AMBIENT)s_LightColor0.rgb * diffuse;
    gl_FragColor = vec4(albedo * (1.0 - metallic) * light + specularColour * _LightColor0.rgb * specular, 1.0);
}"""

SPECULAR_FRAGMENT = """uniform vec4 _SpecColor;
uniform float _Shininess;
void main() {
    vec4 weights = texture2D(_Control, controlUV);
    vec4 s0 = texture2D(_Splat0, uv01.xy);
    vec4 s1 = texture2D(_Splat1, uv01.zw);
    vec4 s2 = texture2D(_Splat2, uv23.xy);
    vec4 s3 = texture2D(_Splat3, uv23.zw);
    vec3 albedo = weights.r * s0.rgb + weights.g * s1.rgb + weights.b * s2.rgb + weights.a * s3.rgb;
    float gloss = dot(weights, vec4(s0.a, s1.a, s2.a, s3.a));
    vec3 n = SurfaceNormal(weights);
    vec3 l = _WorldSpaceLightPos0.xyz;
    vec3 h = normalize(l + normalize(_WorldSpaceCameraPos - worldPos));
    float diffuse = max(0.0, dot(n, l));
    float specular = pow(max(0.0, dot(n, h)), max(_Shininess, 0.001) * 128.0) * gloss * step(0.0001, diffuse);
    vec3 light = %(AMBIENT)s_LightColor0.rgb * diffuse;
    gl_FragColor = vec4(albedo * light + _LightColor0.rgb * _SpecColor.rgb * specular, 1.0);
}"""

# The far patches of the legacy specular kind: the base map's colour, its alpha the gloss.
BASE_VERTEX = """attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
varying highp vec2 uv;
varying highp vec3 worldPos;
varying mediump vec3 worldNormal;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    worldPos = (_Object2World * _glesVertex).xyz;
    worldNormal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}"""

BASE_FRAGMENT = """precision mediump float;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
uniform highp vec3 _WorldSpaceCameraPos;
uniform vec4 mirel_SHAr;
uniform vec4 mirel_SHAg;
uniform vec4 mirel_SHAb;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _SpecColor;
uniform float _Shininess;
varying highp vec2 uv;
varying highp vec3 worldPos;
varying mediump vec3 worldNormal;
void main() {
    vec4 base = texture2D(_MainTex, uv);
    vec3 n = normalize(worldNormal);
    vec3 l = _WorldSpaceLightPos0.xyz;
    vec3 h = normalize(l + normalize(_WorldSpaceCameraPos - worldPos));
    float diffuse = max(0.0, dot(n, l));
    float specular = pow(max(0.0, dot(n, h)), max(_Shininess, 0.001) * 128.0) * base.a * step(0.0001, diffuse);
    vec3 light = vec3(mirel_SHAr.w, mirel_SHAg.w, mirel_SHAb.w) + _LightColor0.rgb * diffuse;
    gl_FragColor = vec4(base.rgb * _Color.rgb * light + _LightColor0.rgb * _SpecColor.rgb * specular, 1.0);
}"""

FIRST_PASS_AMBIENT = "vec3(mirel_SHAr.w, mirel_SHAg.w, mirel_SHAb.w) + "


def to_es3(stage, text):
    """The OpenGL ES 3 form of an OpenGL ES 2 stage."""
    out = []
    for line in text.split("\n"):
        if line.startswith("attribute "):
            line = "in " + line[len("attribute "):]
        elif line.startswith("varying "):
            line = ("out " if stage == "VERTEX" else "in ") + line[len("varying "):]
        line = line.replace("texture2D(", "texture(").replace("gl_FragColor", "_glesFragData0")
        out.append(line)
        if stage == "FRAGMENT" and line.startswith("precision "):
            out.append("out mediump vec4 _glesFragData0;")
    return ["#version 300 es"] + out


def record(vertex, fragment, es3, keywords):
    # The keywords are defined in each stage, after the version line that must come first.
    code = []
    for stage, text in (("VERTEX", vertex), ("FRAGMENT", fragment)):
        lines = to_es3(stage, text) if es3 else text.split("\n")
        at = 1 if es3 else 0
        code.append("#ifdef " + stage)
        code += lines[:at] + ["#define " + k for k in keywords] + lines[at:]
        code.append("#endif")
    entry = {"type": 5}
    if keywords:
        entry["keywords"] = keywords
    entry["code"] = code
    entry["parameterGroups"] = [{"name": "$Globals"}]
    return entry


def programs(vertex, fragment, variants):
    return [record(vertex, fragment, es3, keywords) for es3 in (False, True) for keywords in variants]


def main():
    splat_variants = ([], [NORMAL_MAP])
    shaders = {
        "TerrainSplat-Standard": programs(SPLAT_VERTEX, SPLAT_FRAGMENT_HEAD + STANDARD_FRAGMENT % {"AMBIENT": FIRST_PASS_AMBIENT},
                                          splat_variants),
        "TerrainSplat-Standard-AddPass": programs(SPLAT_VERTEX, SPLAT_FRAGMENT_HEAD + STANDARD_FRAGMENT % {"AMBIENT": ""},
                                                  splat_variants),
        "TerrainSplat-Specular": programs(SPLAT_VERTEX, SPLAT_FRAGMENT_HEAD + SPECULAR_FRAGMENT % {"AMBIENT": FIRST_PASS_AMBIENT},
                                          splat_variants),
        "TerrainSplat-Specular-AddPass": programs(SPLAT_VERTEX, SPLAT_FRAGMENT_HEAD + SPECULAR_FRAGMENT % {"AMBIENT": ""},
                                                  splat_variants),
        "TerrainSplat-Specular-Base": programs(BASE_VERTEX, BASE_FRAGMENT, ([],)),
    }
    for name, records in shaders.items():
        with open(os.path.join(OUT, name + ".programs.json"), "w") as out:
            out.write(json.dumps(records, indent=4) + "\n")


if __name__ == "__main__":
    main()
