// The deferred shading path's lighting: pass 0 draws one light over the G-buffer (albedo in target 0,
// normals in target 2, the position from the depth texture along the ray the light geometry carries),
// adding its light in HDR and multiplying the LDR lighting buffer's exp2(-lighting); pass 1 turns that
// buffer back into colour over the pixels that hold geometry. The render loop sets the stencil, depth
// and culling of pass 0 itself.
Shader "Hidden/Internal-DeferredShading" {
    Properties {
        _LightPos ("", Vector) = (0, 0, 0, 0)
        _LightDir ("", Vector) = (0, 0, 1, 0)
        _LightColor ("", Color) = (0, 0, 0, 0)
        _LightTextureB0 ("", 2D) = "" {}
        _ShadowMapTexture ("", 2D) = "" {}
        _SrcBlend ("", Float) = 1
        _DstBlend ("", Float) = 1
        _LightAsQuad ("", Float) = 1
        _StencilNonBackground ("", Float) = 128
    }
    SubShader {
        Pass {
            ZWrite Off Blend [_SrcBlend] [_DstBlend]
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles" { GpuProgramIndex 1 } SubProgram "gles" { GpuProgramIndex 2 } SubProgram "gles" { GpuProgramIndex 3 } SubProgram "gles" { GpuProgramIndex 4 } SubProgram "gles" { GpuProgramIndex 5 } SubProgram "gles" { GpuProgramIndex 6 } SubProgram "gles" { GpuProgramIndex 7 } SubProgram "gles" { GpuProgramIndex 8 } SubProgram "gles" { GpuProgramIndex 10 } SubProgram "gles" { GpuProgramIndex 11 } SubProgram "gles3" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } SubProgram "gles3" { GpuProgramIndex 2 } SubProgram "gles3" { GpuProgramIndex 3 } SubProgram "gles3" { GpuProgramIndex 4 } SubProgram "gles3" { GpuProgramIndex 5 } SubProgram "gles3" { GpuProgramIndex 6 } SubProgram "gles3" { GpuProgramIndex 7 } SubProgram "gles3" { GpuProgramIndex 12 } SubProgram "gles3" { GpuProgramIndex 10 } SubProgram "gles3" { GpuProgramIndex 11 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles" { GpuProgramIndex 1 } SubProgram "gles" { GpuProgramIndex 2 } SubProgram "gles" { GpuProgramIndex 3 } SubProgram "gles" { GpuProgramIndex 4 } SubProgram "gles" { GpuProgramIndex 5 } SubProgram "gles" { GpuProgramIndex 6 } SubProgram "gles" { GpuProgramIndex 7 } SubProgram "gles" { GpuProgramIndex 8 } SubProgram "gles" { GpuProgramIndex 10 } SubProgram "gles" { GpuProgramIndex 11 } SubProgram "gles3" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } SubProgram "gles3" { GpuProgramIndex 2 } SubProgram "gles3" { GpuProgramIndex 3 } SubProgram "gles3" { GpuProgramIndex 4 } SubProgram "gles3" { GpuProgramIndex 5 } SubProgram "gles3" { GpuProgramIndex 6 } SubProgram "gles3" { GpuProgramIndex 7 } SubProgram "gles3" { GpuProgramIndex 12 } SubProgram "gles3" { GpuProgramIndex 10 } SubProgram "gles3" { GpuProgramIndex 11 } }
        }
        Pass {
            ZTest Always Cull Off ZWrite Off
            Stencil { Ref [_StencilNonBackground] ReadMask [_StencilNonBackground] Comp Equal Pass Keep Fail Keep ZFail Keep }
            Program "vp" { SubProgram "gles" { GpuProgramIndex 9 } SubProgram "gles3" { GpuProgramIndex 9 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 9 } SubProgram "gles3" { GpuProgramIndex 9 } }
        }
    }
    Fallback Off
}
