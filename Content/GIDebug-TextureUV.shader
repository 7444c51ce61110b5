// A GI debug texture onto the quad it is drawn on: "_MainTex" read at the quad's coordinates,
// decoded when "_Decode_HDR".x is positive (RGBM: x times alpha to the power y times the colour),
// then brought from linear values to the screen's gamma when "_ConvertToLinearSpace" is set.
// Opaque, without depth test or write.
Shader "Hidden/GIDebug/TextureUV" {
    Properties {
        _MainTex ("Texture", 2D) = "white" {}
        _StaticUV1 ("Static UV1", Float) = 0
        _Decode_HDR ("Decode", Vector) = (-1, 1, 0, 0)
        _ConvertToLinearSpace ("Convert", Float) = 0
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
