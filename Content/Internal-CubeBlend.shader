// A reflection cubemap blend: each face of the bound mip ("_Level") is "_TexA" mixed towards
// "_TexB" by "_value" (0 all A, 1 all B), sampled along the face quad's corner directions.
Shader "Hidden/CubeBlend" {
    Properties {
        _TexA ("Cubemap", Cube) = "grey" {}
        _TexB ("Cubemap", Cube) = "grey" {}
        _value ("Value", Range(0, 1)) = 0.5
    }
    SubShader {
        Pass {
            ZTest Always Cull Off ZWrite Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
