// The game's downsampled blur. Pass 0 downsamples "_MainTex" with a four-tap box at half a texel;
// passes 1 and 2 blur vertically and horizontally with a seven-tap Gaussian whose taps lie
// "_BlurOffsets".x texels apart; passes 3 and 4 do the same with a five-tap box at half that
// spacing. Copies every channel, without depth test or write.
Shader "Hidden/Game/Blur" {
    Properties {
        _MainTex ("Texture", 2D) = "white" {}
        _BlurOffsets ("Offsets", Vector) = (1, -1, 0, 0)
    }
    SubShader {
        Pass {
            ZTest Always Cull Off ZWrite Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 0 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 0 } }
        }
        Pass {
            ZTest Always Cull Off ZWrite Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 1 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 1 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
        Pass {
            ZTest Always Cull Off ZWrite Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 2 } SubProgram "gles3" { GpuProgramIndex 2 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 2 } SubProgram "gles3" { GpuProgramIndex 2 } }
        }
        Pass {
            ZTest Always Cull Off ZWrite Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 3 } SubProgram "gles3" { GpuProgramIndex 3 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 3 } SubProgram "gles3" { GpuProgramIndex 3 } }
        }
        Pass {
            ZTest Always Cull Off ZWrite Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 4 } SubProgram "gles3" { GpuProgramIndex 4 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 4 } SubProgram "gles3" { GpuProgramIndex 4 } }
        }
    }
    Fallback Off
}
