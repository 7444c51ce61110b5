// A mesh's lightmap layout drawn flat: each vertex placed at its lightmap coordinates (the static
// set, texture coordinates 1, when "_StaticUV1" is set, else the realtime set, texture coordinates
// 2) under that set's scale and offset, in "_Color" blended by its alpha. Drawn in wireframe over a
// GI debug texture, it shows where each triangle lies in the system's output.
Shader "Hidden/GIDebug/UV1sAsPositions" {
    Properties {
        _Color ("Main Color", Color) = (1, 1, 1, 1)
        _StaticUV1 ("Static UV1", Float) = 0
    }
    SubShader {
        Pass {
            ZTest Always Cull Off ZWrite Off
            Blend SrcAlpha OneMinusSrcAlpha
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
