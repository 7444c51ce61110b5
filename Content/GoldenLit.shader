// The golden lit frame's test shader: one forward base pass giving the material colour x (the
// ambient probe's constant term + the main light x max(0, n . l)), in high precision so that the
// frame can be held to 3/255 of an independent evaluation. One GLSL ES 1.00 program serves both
// levels.
Shader "Test/GoldenLit" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Pass {
            Tags { "LightMode" = "FORWARDBASE" }
            Cull Off
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles3" { GpuProgramIndex 0 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles3" { GpuProgramIndex 0 }
            }
        }
    }
    Fallback Off
}
