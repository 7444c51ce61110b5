// The deferred shading path's reflections: pass 0 draws the sky's or one probe's cube map into the
// reflections buffer, weighted by the specular colour of G-buffer target 1 and faded over the probe's
// blend distance; pass 1 adds the buffer into the lighting buffer (multiplying exp2(-reflection) in LDR).
Shader "Hidden/Internal-DeferredReflections" {
    Properties {
        mirel_SpecCube0 ("", Cube) = "" {}
        _SrcBlend ("", Float) = 1
        _DstBlend ("", Float) = 0
        _LightAsQuad ("", Float) = 1
    }
    SubShader {
        Pass {
            ZWrite Off Blend [_SrcBlend] [_DstBlend]
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 0 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 0 } }
        }
        Pass {
            ZWrite Off ZTest Always Cull Off Blend [_SrcBlend] [_DstBlend]
            Program "vp" { SubProgram "gles" { GpuProgramIndex 1 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 1 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
