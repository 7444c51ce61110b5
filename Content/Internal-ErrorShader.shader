// What every shader that cannot run on the device draws instead: one solid magenta,
// (1, 0, 1, 1), so that broken materials stay visible. The fragment programs write that colour.
Shader "Hidden/InternalErrorShader" {
    SubShader {
        Pass {
            Cull Off
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles3" { GpuProgramIndex 1 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles3" { GpuProgramIndex 1 }
            }
        }
    }
    Fallback Off
}
