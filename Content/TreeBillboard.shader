// Distant trees: quads spread from each tree's root along the imposter camera's right axis and
// upwards, showing the imposter atlas's picture of the tree, cut out and tinted by the tree.
Shader "Hidden/TerrainEngine/BillboardTree" {
    Properties {
        _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
    }
    SubShader {
        Tags { "Queue" = "AlphaTest" "RenderType" = "TreeBillboard" }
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
