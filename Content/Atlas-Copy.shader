// What the rendered atlas pass draws each texture with into the colour atlases: the texture's own texels
// over the drawn rectangle, every channel as it is (the tint of the immediate draw ignored),
// without blending, depth test or write.
Shader "Hidden/AtlasCopy" {
    Properties {
        _MainTex ("Texture", 2D) = "white" {}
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
