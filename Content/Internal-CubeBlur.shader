// One cubemap face blurred from "_MainTex" at level "_Level": a 7 x 7 Gaussian over the tangent
// plane of each direction, the taps "_Texel" x "_Scale" x 2 apart, the fall-off widening with
// "_Radius".
Shader "Hidden/CubeBlur" {
    Properties {
        _MainTex ("Main", Cube) = "" {}
        _Texel ("Texel", Float) = 0.0078125
        _Level ("Level", Float) = 0
        _Scale ("Scale", Float) = 1
        _Radius ("Radius", Float) = 3
    }
    SubShader {
        Pass {
            ZTest LEqual Cull Off ZWrite On
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
