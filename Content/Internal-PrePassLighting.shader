// The light pre-pass path's lighting: one light from the normals texture and the depth, into the light
// buffer; pass 0 multiplies the LDR buffer's exp2(-light), pass 1 adds the HDR light.
Shader "Hidden/Internal-PrePassLighting" {
    Properties {
        _LightPos ("", Vector) = (0, 0, 0, 0)
        _LightDir ("", Vector) = (0, 0, 1, 0)
        _LightColor ("", Color) = (0, 0, 0, 0)
        _LightTextureB0 ("", 2D) = "" {}
        _ShadowMapTexture ("", 2D) = "" {}
    }
    SubShader {
        Pass {
            ZWrite Off Blend DstColor Zero
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles" { GpuProgramIndex 1 } SubProgram "gles" { GpuProgramIndex 2 } SubProgram "gles" { GpuProgramIndex 3 } SubProgram "gles" { GpuProgramIndex 4 } SubProgram "gles" { GpuProgramIndex 5 } SubProgram "gles" { GpuProgramIndex 6 } SubProgram "gles" { GpuProgramIndex 7 } SubProgram "gles" { GpuProgramIndex 8 } SubProgram "gles" { GpuProgramIndex 18 } SubProgram "gles" { GpuProgramIndex 19 } SubProgram "gles3" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } SubProgram "gles3" { GpuProgramIndex 2 } SubProgram "gles3" { GpuProgramIndex 3 } SubProgram "gles3" { GpuProgramIndex 4 } SubProgram "gles3" { GpuProgramIndex 5 } SubProgram "gles3" { GpuProgramIndex 6 } SubProgram "gles3" { GpuProgramIndex 7 } SubProgram "gles3" { GpuProgramIndex 22 } SubProgram "gles3" { GpuProgramIndex 18 } SubProgram "gles3" { GpuProgramIndex 19 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles" { GpuProgramIndex 1 } SubProgram "gles" { GpuProgramIndex 2 } SubProgram "gles" { GpuProgramIndex 3 } SubProgram "gles" { GpuProgramIndex 4 } SubProgram "gles" { GpuProgramIndex 5 } SubProgram "gles" { GpuProgramIndex 6 } SubProgram "gles" { GpuProgramIndex 7 } SubProgram "gles" { GpuProgramIndex 8 } SubProgram "gles" { GpuProgramIndex 18 } SubProgram "gles" { GpuProgramIndex 19 } SubProgram "gles3" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } SubProgram "gles3" { GpuProgramIndex 2 } SubProgram "gles3" { GpuProgramIndex 3 } SubProgram "gles3" { GpuProgramIndex 4 } SubProgram "gles3" { GpuProgramIndex 5 } SubProgram "gles3" { GpuProgramIndex 6 } SubProgram "gles3" { GpuProgramIndex 7 } SubProgram "gles3" { GpuProgramIndex 22 } SubProgram "gles3" { GpuProgramIndex 18 } SubProgram "gles3" { GpuProgramIndex 19 } }
        }
        Pass {
            ZWrite Off Blend One One
            Program "vp" { SubProgram "gles" { GpuProgramIndex 9 } SubProgram "gles" { GpuProgramIndex 10 } SubProgram "gles" { GpuProgramIndex 11 } SubProgram "gles" { GpuProgramIndex 12 } SubProgram "gles" { GpuProgramIndex 13 } SubProgram "gles" { GpuProgramIndex 14 } SubProgram "gles" { GpuProgramIndex 15 } SubProgram "gles" { GpuProgramIndex 16 } SubProgram "gles" { GpuProgramIndex 17 } SubProgram "gles" { GpuProgramIndex 20 } SubProgram "gles" { GpuProgramIndex 21 } SubProgram "gles3" { GpuProgramIndex 9 } SubProgram "gles3" { GpuProgramIndex 10 } SubProgram "gles3" { GpuProgramIndex 11 } SubProgram "gles3" { GpuProgramIndex 12 } SubProgram "gles3" { GpuProgramIndex 13 } SubProgram "gles3" { GpuProgramIndex 14 } SubProgram "gles3" { GpuProgramIndex 15 } SubProgram "gles3" { GpuProgramIndex 16 } SubProgram "gles3" { GpuProgramIndex 23 } SubProgram "gles3" { GpuProgramIndex 20 } SubProgram "gles3" { GpuProgramIndex 21 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 9 } SubProgram "gles" { GpuProgramIndex 10 } SubProgram "gles" { GpuProgramIndex 11 } SubProgram "gles" { GpuProgramIndex 12 } SubProgram "gles" { GpuProgramIndex 13 } SubProgram "gles" { GpuProgramIndex 14 } SubProgram "gles" { GpuProgramIndex 15 } SubProgram "gles" { GpuProgramIndex 16 } SubProgram "gles" { GpuProgramIndex 17 } SubProgram "gles" { GpuProgramIndex 20 } SubProgram "gles" { GpuProgramIndex 21 } SubProgram "gles3" { GpuProgramIndex 9 } SubProgram "gles3" { GpuProgramIndex 10 } SubProgram "gles3" { GpuProgramIndex 11 } SubProgram "gles3" { GpuProgramIndex 12 } SubProgram "gles3" { GpuProgramIndex 13 } SubProgram "gles3" { GpuProgramIndex 14 } SubProgram "gles3" { GpuProgramIndex 15 } SubProgram "gles3" { GpuProgramIndex 16 } SubProgram "gles3" { GpuProgramIndex 23 } SubProgram "gles3" { GpuProgramIndex 20 } SubProgram "gles3" { GpuProgramIndex 21 } }
        }
    }
    Fallback Off
}
