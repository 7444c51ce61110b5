// The clear drawn as a quad where the device's own clear would reach past a partial viewport.
// Pass n clears what n's bits name: 1 colour (the vertex colour), 2 depth (the quad lies on the
// far plane), 4 stencil (to 0); the passes of the other bits leave those buffers as they are.
Shader "Hidden/InternalClear" {
    SubShader {
        Pass {
            ZTest Always Cull Off
            ColorMask 0
            ZWrite Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
        Pass {
            ZTest Always Cull Off
            ColorMask RGBA
            ZWrite Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
        Pass {
            ZTest Always Cull Off
            ColorMask 0
            ZWrite On
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
        Pass {
            ZTest Always Cull Off
            ColorMask RGBA
            ZWrite On
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
        Pass {
            ZTest Always Cull Off
            ColorMask 0
            ZWrite Off
            Stencil { Ref 0 Comp Always Pass Replace }
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
        Pass {
            ZTest Always Cull Off
            ColorMask RGBA
            ZWrite Off
            Stencil { Ref 0 Comp Always Pass Replace }
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
        Pass {
            ZTest Always Cull Off
            ColorMask 0
            ZWrite On
            Stencil { Ref 0 Comp Always Pass Replace }
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
        Pass {
            ZTest Always Cull Off
            ColorMask RGBA
            ZWrite On
            Stencil { Ref 0 Comp Always Pass Replace }
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
