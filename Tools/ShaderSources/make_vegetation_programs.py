#!/usr/bin/env python3
"""Writes the compiled sub-programs of the terrain's vegetation shaders into Content/: the tree's
cutout leaves (TreeLeaves) with its imposter form (TreeLeaves-Rendertex), the tree billboards
(TreeBillboard) and the three detail kinds (Detail-BillboardWaving, Detail-VertexLit,
Detail-Waving), each a .programs.json beside its .shader. Written once in OpenGL ES 2 GLSL and
converted to OpenGL ES 3, as the terrain's splat programs are. Deterministic."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_terrain_programs import programs, OUT  # noqa: E402

# Mesh trees: scaled, bent about their root and squashed towards the plane of their billboard as
# they fade; cut out by the leaves' alpha and lit by the main directional light over the ambient.
TREE_VERTEX = """attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _TreeInstanceScale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
varying highp vec2 uv;
varying mediump vec3 worldNormal;
void main() {
    highp vec4 p = vec4(_glesVertex.xyz * _TreeInstanceScale.xyz, 1.0);
    p = _TerrainEngineBendTree * p;
    highp vec3 plane = _SquashPlaneNormal.xyz;
    highp vec3 squashed = p.xyz - plane * (dot(plane, p.xyz) + _SquashPlaneNormal.w);
    p.xyz = mix(squashed, p.xyz, _SquashAmount);
    gl_Position = glstate_matrix_mvp * p;
    worldNormal = normalize((_Object2World * (_TerrainEngineBendTree * vec4(_glesNormal, 0.0))).xyz);
    uv = _glesMultiTexCoord0.xy;
}"""

TREE_FRAGMENT = """precision mediump float;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 mirel_SHAr;
uniform vec4 mirel_SHAg;
uniform vec4 mirel_SHAb;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _TreeInstanceColor;
uniform float _Cutoff;
varying highp vec2 uv;
varying mediump vec3 worldNormal;
void main() {
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    if (albedo.a < _Cutoff)
        discard;
    float diffuse = max(0.0, dot(normalize(worldNormal), _WorldSpaceLightPos0.xyz)) * 0.75 + 0.25;
    vec3 light = vec3(mirel_SHAr.w, mirel_SHAg.w, mirel_SHAb.w) + _LightColor0.rgb * diffuse;
    gl_FragColor = vec4(albedo.rgb * _TreeInstanceColor.rgb * light, 1.0);
}"""

# The imposter form: the prototype unscaled at the origin, its cut-out colour with the alpha
# scaled so the billboard's own cutoff keeps the leaves' outline.
IMPOSTER_VERTEX = """attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 uv;
varying mediump float shade;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    shade = 0.7 + 0.3 * max(0.0, _glesNormal.y);
    uv = _glesMultiTexCoord0.xy;
}"""

IMPOSTER_FRAGMENT = """precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _HalfOverCutoff;
varying highp vec2 uv;
varying mediump float shade;
void main() {
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    gl_FragColor = vec4(albedo.rgb * shade, clamp(albedo.a * _HalfOverCutoff, 0.0, 1.0));
}"""

# Billboards: each quad's corners spread from the tree's root along the imposter camera's right
# and up axes; the atlas picture of its prototype, cut out, with the tree's tint.
BILLBOARD_VERTEX = """attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _TreeBillboardCameraRight;
uniform highp vec4 _TreeBillboardCameraUp;
uniform highp vec4 _TreeBillboardCameraPos;
uniform highp vec4 _TreeBillboardDistances;
varying highp vec2 uv;
varying lowp vec4 tint;
void main() {
    highp vec3 p = _glesVertex.xyz + _TreeBillboardCameraRight.xyz * _glesMultiTexCoord1.x
        + vec3(0.0, 1.0, 0.0) * _glesMultiTexCoord1.y;
    gl_Position = glstate_matrix_mvp * vec4(p, 1.0);
    uv = vec2(_glesMultiTexCoord0.x, step(0.0, _glesMultiTexCoord0.y));
    highp vec2 away = _glesVertex.xz - _TreeBillboardCameraPos.xz;
    tint = vec4(_glesColor.rgb, step(dot(away, away), _TreeBillboardDistances.x));
}"""

BILLBOARD_FRAGMENT = """precision mediump float;
uniform sampler2D _MainTex;
varying highp vec2 uv;
varying lowp vec4 tint;
void main() {
    vec4 albedo = texture2D(_MainTex, uv);
    if (albedo.a * tint.a < 0.3)
        discard;
    gl_FragColor = vec4(albedo.rgb * tint.rgb, 1.0);
}"""

# Details: grass quads spread towards the camera, meshes lit per vertex, meshes waving with the
# terrain's normal; all cut out by the atlas's alpha and faded out towards the detail distance.
DETAIL_FRAGMENT = """precision mediump float;
uniform sampler2D _MainTex;
uniform float _Cutoff;
varying highp vec2 uv;
varying lowp vec4 tint;
void main() {
    vec4 albedo = texture2D(_MainTex, uv);
    if (albedo.a * tint.a < _Cutoff)
        discard;
    gl_FragColor = vec4(albedo.rgb * tint.rgb, 1.0);
}"""

DETAIL_HEAD = """attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _CameraPosition;
uniform highp vec4 _WaveAndDistance;
uniform lowp vec4 _WavingTint;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 mirel_SHAr;
uniform lowp vec4 mirel_SHAg;
uniform lowp vec4 mirel_SHAb;
varying highp vec2 uv;
varying lowp vec4 tint;
"""

DETAIL_WAVE = """highp vec3 Wave(highp vec3 p, highp float weight) {
    highp float phase = _WaveAndDistance.x * _WaveAndDistance.y + (p.x + p.z) * 0.1;
    highp float sway = sin(phase * 6.2831853) * _WaveAndDistance.z * weight * 0.05;
    return p + vec3(sway, 0.0, sway * 0.5);
}
lowp vec4 Shade(highp vec3 p, mediump vec3 n, lowp vec4 color) {
    highp vec3 away = p - _CameraPosition.xyz;
    lowp float fade = clamp(2.0 * (1.0 - dot(away, away) * _CameraPosition.w), 0.0, 1.0);
    lowp vec3 light = vec3(mirel_SHAr.w, mirel_SHAg.w, mirel_SHAb.w)
        + _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    return vec4(color.rgb * light, color.a * fade);
}
"""

DETAIL_BILLBOARD_VERTEX = DETAIL_HEAD + """attribute vec4 _glesTANGENT;
uniform highp vec4 _CameraRight;
uniform highp vec4 _CameraUp;
""" + DETAIL_WAVE + """void main() {
    highp vec3 p = _glesVertex.xyz + _CameraRight.xyz * _glesTANGENT.x + _CameraUp.xyz * _glesTANGENT.y;
    p = Wave(p, _glesTANGENT.y);
    gl_Position = glstate_matrix_mvp * vec4(p, 1.0);
    uv = _glesMultiTexCoord0.xy;
    tint = Shade(p, normalize(_glesNormal), _glesColor);
}"""

DETAIL_VERTEXLIT_VERTEX = DETAIL_HEAD + DETAIL_WAVE + """void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    tint = Shade(_glesVertex.xyz, normalize(_glesNormal), vec4(_glesColor.rgb, 1.0));
}"""

DETAIL_WAVING_VERTEX = DETAIL_HEAD + DETAIL_WAVE + """void main() {
    highp vec3 p = Wave(_glesVertex.xyz, _glesColor.a);
    gl_Position = glstate_matrix_mvp * vec4(p, 1.0);
    uv = _glesMultiTexCoord0.xy;
    tint = Shade(p, normalize(_glesNormal), vec4(_glesColor.rgb, 1.0));
}"""


def main():
    shaders = {
        "TreeLeaves": programs(TREE_VERTEX, TREE_FRAGMENT, ([],)),
        "TreeLeaves-Rendertex": programs(IMPOSTER_VERTEX, IMPOSTER_FRAGMENT, ([],)),
        "TreeBillboard": programs(BILLBOARD_VERTEX, BILLBOARD_FRAGMENT, ([],)),
        "Detail-BillboardWaving": programs(DETAIL_BILLBOARD_VERTEX, DETAIL_FRAGMENT, ([],)),
        "Detail-VertexLit": programs(DETAIL_VERTEXLIT_VERTEX, DETAIL_FRAGMENT, ([],)),
        "Detail-Waving": programs(DETAIL_WAVING_VERTEX, DETAIL_FRAGMENT, ([],)),
    }
    for name, records in shaders.items():
        with open(os.path.join(OUT, name + ".programs.json"), "w") as out:
            out.write(json.dumps(records, indent=4) + "\n")


if __name__ == "__main__":
    main()
