// The golden lit frame's test shader: material colour x (the ambient probe's constant term + the main
// light x max(0, n . l)), in high precision so that the frame can be held to 3/255 of an independent
// evaluation. The forward base pass computes it at once (one GLSL ES 1.00 program for both levels);
// the deferred pass writes albedo, normal and the ambient share into the G-buffer (four targets, the
// third level's program); the light pre-pass passes write the normal and then read the light buffer.
Shader "Test/GoldenLit" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Pass {
            Tags { "LightMode" = "FORWARDBASE" }
            Cull Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 0 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 0 } }
        }
        Pass {
            Tags { "LightMode" = "DEFERRED" }
            Cull Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 1 } SubProgram "gles3" { GpuProgramIndex 2 } SubProgram "gles3" { GpuProgramIndex 3 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 1 } SubProgram "gles3" { GpuProgramIndex 2 } SubProgram "gles3" { GpuProgramIndex 3 } }
        }
        Pass {
            Tags { "LightMode" = "PREPASSBASE" }
            Cull Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 4 } SubProgram "gles3" { GpuProgramIndex 4 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 4 } SubProgram "gles3" { GpuProgramIndex 4 } }
        }
        Pass {
            Tags { "LightMode" = "PREPASSFINAL" }
            Cull Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 5 } SubProgram "gles" { GpuProgramIndex 6 } SubProgram "gles3" { GpuProgramIndex 5 } SubProgram "gles3" { GpuProgramIndex 6 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 5 } SubProgram "gles" { GpuProgramIndex 6 } SubProgram "gles3" { GpuProgramIndex 5 } SubProgram "gles3" { GpuProgramIndex 6 } }
        }
    }
    Fallback Off
}
