// Collects a directional light's shadow map into screen space: each pixel's world position from the
// camera's depth texture along the view ray the quad's normals carry, its cascade's map compared at
// it, with the light's strength and the fade towards the shadow distance. Pass 0 takes one sample;
// the pass tagged for the 5 x 5 filter averages twenty-five, a texel apart.
Shader "Hidden/Internal-PrePassCollectShadows" {
    Properties {
        _ShadowMapTexture ("", 2D) = "" {}
    }
    SubShader {
        Pass {
            ZWrite Off ZTest Always Cull Off
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles" { GpuProgramIndex 1 }
                SubProgram "gles" { GpuProgramIndex 3 }
                SubProgram "gles" { GpuProgramIndex 4 }
                SubProgram "gles" { GpuProgramIndex 6 }
                SubProgram "gles" { GpuProgramIndex 7 }
                SubProgram "gles3" { GpuProgramIndex 0 }
                SubProgram "gles3" { GpuProgramIndex 2 }
                SubProgram "gles3" { GpuProgramIndex 3 }
                SubProgram "gles3" { GpuProgramIndex 5 }
                SubProgram "gles3" { GpuProgramIndex 6 }
                SubProgram "gles3" { GpuProgramIndex 8 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles" { GpuProgramIndex 1 }
                SubProgram "gles" { GpuProgramIndex 3 }
                SubProgram "gles" { GpuProgramIndex 4 }
                SubProgram "gles" { GpuProgramIndex 6 }
                SubProgram "gles" { GpuProgramIndex 7 }
                SubProgram "gles3" { GpuProgramIndex 0 }
                SubProgram "gles3" { GpuProgramIndex 2 }
                SubProgram "gles3" { GpuProgramIndex 3 }
                SubProgram "gles3" { GpuProgramIndex 5 }
                SubProgram "gles3" { GpuProgramIndex 6 }
                SubProgram "gles3" { GpuProgramIndex 8 }
            }
        }
        Pass {
            Tags { "ShadowmapFilter" = "PCF_5x5" }
            ZWrite Off ZTest Always Cull Off
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 9 }
                SubProgram "gles" { GpuProgramIndex 10 }
                SubProgram "gles" { GpuProgramIndex 12 }
                SubProgram "gles" { GpuProgramIndex 13 }
                SubProgram "gles" { GpuProgramIndex 15 }
                SubProgram "gles" { GpuProgramIndex 16 }
                SubProgram "gles3" { GpuProgramIndex 9 }
                SubProgram "gles3" { GpuProgramIndex 11 }
                SubProgram "gles3" { GpuProgramIndex 12 }
                SubProgram "gles3" { GpuProgramIndex 14 }
                SubProgram "gles3" { GpuProgramIndex 15 }
                SubProgram "gles3" { GpuProgramIndex 17 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 9 }
                SubProgram "gles" { GpuProgramIndex 10 }
                SubProgram "gles" { GpuProgramIndex 12 }
                SubProgram "gles" { GpuProgramIndex 13 }
                SubProgram "gles" { GpuProgramIndex 15 }
                SubProgram "gles" { GpuProgramIndex 16 }
                SubProgram "gles3" { GpuProgramIndex 9 }
                SubProgram "gles3" { GpuProgramIndex 11 }
                SubProgram "gles3" { GpuProgramIndex 12 }
                SubProgram "gles3" { GpuProgramIndex 14 }
                SubProgram "gles3" { GpuProgramIndex 15 }
                SubProgram "gles3" { GpuProgramIndex 17 }
            }
        }
    }
    Fallback Off
}
