// The immediate-mode GUI's textures (style backgrounds, images, cursors, selections): the main
// texture times the vertex colour, with its alpha cut by "_GUIClipTexture" at the visible rectangle
// the GUI clip matrix maps onto the clip texture's opaque texels.
Shader "Hidden/Internal-GUITextureClip" {
    Properties {
        _MainTex ("Texture", 2D) = "white" {}
    }
    SubShader {
        Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
        Pass {
            Cull Off Lighting Off ZWrite Off ZTest Always
            Blend SrcAlpha OneMinusSrcAlpha
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
