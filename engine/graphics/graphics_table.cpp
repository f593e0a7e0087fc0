// The graphics sub-table of the engine services table.
#include "engine/graphics/graphics_table.h"

#include "engine/core/frame_steps.h"
#include "engine/core/missing_service.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/vertex_buffers.h"
#include "engine/graphics/services/bitmap_edit.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

dr_graphics_api_t graphics_table;

// Graphics slots that do nothing on this platform; they keep their place in the table.
int DR_Graphics_NoOperationA() { return 0; }
void DR_Graphics_NoOperationB() {}
void DR_Graphics_NoOperationC() {}
void DR_Graphics_NoOperationD() {}
int DR_Graphics_NoOperationE() { return 0; }
int DR_Graphics_NoOperationF() { return 0; }
void DR_Graphics_NoOperationG() {}
void DR_Graphics_NoOperationH() {}
void DR_Graphics_NoOperationI() {}
dr_vector4_t DR_Graphics_NoOperationJ() { return dr_vector4_t{0.0f, 0.0f, 0.0f, 0.0f}; }
int DR_Graphics_NoOperationK() { return 0; }
void DR_Graphics_NoOperationL() {}
void DR_Graphics_NoOperationM() {}
int DR_Graphics_NoOperationN() { return 0; }
void DR_Graphics_NoOperationO() {}

}  // namespace

void DRI_FillGraphicsTable(dr_api_t* table) {
    dr_graphics_api_t* t = &graphics_table;
    // stand-in(graphics): the slots of fonts and text report themselves missing until their
    // services exist.
    t->DR_Graphics_NoOperationA = DR_Graphics_NoOperationA;
    t->DR_Graphics_NoOperationB = DR_Graphics_NoOperationB;
    t->DR_Graphics_NoOperationC = DR_Graphics_NoOperationC;
    t->DR_Graphics_NoOperationD = DR_Graphics_NoOperationD;
    t->DR_Graphics_NoOperationE = DR_Graphics_NoOperationE;
    DRI_INSTALL_MISSING(t, DR_Graphics_Clear);
    DRI_INSTALL_MISSING(t, DR_Graphics_ClearDepth);
    DRI_INSTALL_MISSING(t, DR_Graphics_ClearRGB);
    DRI_INSTALL_MISSING(t, DR_Graphics_ClearRGBA);
    t->DR_Graphics_NoOperationF = DR_Graphics_NoOperationF;
    DRI_INSTALL_MISSING(t, DR_Graphics_CreateBitmap);
    DRI_INSTALL_MISSING(t, DR_Graphics_CopyBitmapRenderTargetDataToPixels);
    DRI_INSTALL_MISSING(t, DR_Graphics_CreateIndexBuffer);
    DRI_INSTALL_MISSING(t, DR_Graphics_CreateVertexBuffer);
    DRI_INSTALL_MISSING(t, DR_Graphics_DiscardStateCache);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawBitmap);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawBitmapQuad);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawBitmapLine);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawBitmapRS);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawLine);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawLine3D);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawRect);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawSubBitmap);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawText);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawTriangles);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawVertexBuffer);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawVertexData);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawVertexBufferEx);
    DRI_INSTALL_MISSING(t, DR_Graphics_DrawVertexBufferCount);
    t->DR_Graphics_NoOperationG = DR_Graphics_NoOperationG;
    t->DR_Graphics_NoOperationH = DR_Graphics_NoOperationH;
    t->DR_Graphics_NoOperationI = DR_Graphics_NoOperationI;
    DRI_INSTALL_MISSING(t, DR_Graphics_FreeIndexBuffer);
    DRI_INSTALL_MISSING(t, DR_Graphics_FreeVertexBuffer);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetAlpha);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetBitmap);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetBitmapByIndex);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetBitmapWithCacheMode);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetBlend);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetColor);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetDepthDefault);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetNumDisplays);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetFeatures);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetFont);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetMaximumTextureSize);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetNumBitmaps);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetFilterMode);
    DRI_INSTALL_MISSING(t, DR_Graphics_IsRenderStateEnabled);
    t->DR_Graphics_NoOperationJ = DR_Graphics_NoOperationJ;
    DRI_INSTALL_MISSING(t, DR_Graphics_GetRenderState);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetShader);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetShaderConstant);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetShaderConstantIndex);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetShaderPixelConstant);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetShaderPixelConstantIndex);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetShaderRendererData);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetShaderUserParameter);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetShaderVertexConstant);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetShaderVertexConstantIndex);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetSupportedResolutions);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetTextAlign);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetTextHeight);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetTextSize);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetTextureSlotIndex);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetTextWidth);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetRenderTargetSize);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetViewPosition);
    DRI_INSTALL_MISSING(t, DR_Graphics_IncreaseBitmapReferenceCount);
    t->DR_Graphics_NoOperationK = DR_Graphics_NoOperationK;
    DRI_INSTALL_MISSING(t, DR_Graphics_IsShaderLoaded);
    DRI_INSTALL_MISSING(t, DR_Graphics_IsTextureFormatSupported);
    DRI_INSTALL_MISSING(t, DR_Graphics_LoadBitmap);
    DRI_INSTALL_MISSING(t, DR_Graphics_LoadFont);
    DRI_INSTALL_MISSING(t, DR_Graphics_LockIndexBuffer);
    DRI_INSTALL_MISSING(t, DR_Graphics_LockVertexBuffer);
    DRI_INSTALL_MISSING(t, DR_Graphics_PeekProjectionTransform);
    DRI_INSTALL_MISSING(t, DR_Graphics_PeekRenderTargets);
    DRI_INSTALL_MISSING(t, DR_Graphics_PeekViewTransform);
    DRI_INSTALL_MISSING(t, DR_Graphics_PeekWorldTransform);
    DRI_INSTALL_MISSING(t, DR_Graphics_PopProjectionTransform);
    DRI_INSTALL_MISSING(t, DR_Graphics_PopRenderTargets);
    DRI_INSTALL_MISSING(t, DR_Graphics_PopScissorRectangle);
    DRI_INSTALL_MISSING(t, DR_Graphics_PopShader);
    DRI_INSTALL_MISSING(t, DR_Graphics_PopViewTransform);
    DRI_INSTALL_MISSING(t, DR_Graphics_PopWorldTransform);
    DRI_INSTALL_MISSING(t, DR_Graphics_PushProjectionTransform);
    DRI_INSTALL_MISSING(t, DR_Graphics_PushRenderTarget);
    DRI_INSTALL_MISSING(t, DR_Graphics_PushRenderTargets);
    DRI_INSTALL_MISSING(t, DR_Graphics_PushRenderTargetWithDepth);
    DRI_INSTALL_MISSING(t, DR_Graphics_PushScissorRectangle);
    DRI_INSTALL_MISSING(t, DR_Graphics_PushShader);
    DRI_INSTALL_MISSING(t, DR_Graphics_PushViewTransform);
    DRI_INSTALL_MISSING(t, DR_Graphics_PushWorldTransform);
    DRI_INSTALL_MISSING(t, DR_Graphics_RefreshBitmap);
    DRI_INSTALL_MISSING(t, DR_Graphics_RefreshFont);
    DRI_INSTALL_MISSING(t, DR_Graphics_ReleaseBitmap);
    DRI_INSTALL_MISSING(t, DR_Graphics_ReleaseFont);
    DRI_INSTALL_MISSING(t, DR_Graphics_ReleaseShader);
    DRI_INSTALL_MISSING(t, DR_Graphics_RemoveBitmapHandle);
    DRI_INSTALL_MISSING(t, DR_Graphics_ResizeBitmap);
    DRI_INSTALL_MISSING(t, DR_Graphics_SaveBitmap);
    DRI_INSTALL_MISSING(t, DR_Graphics_SaveFont);
    t->DR_Graphics_NoOperationL = DR_Graphics_NoOperationL;
    DRI_INSTALL_MISSING(t, DR_Graphics_SetAlpha);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetBitmapCacheMode);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetBitmapFrame);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetBlend);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetColor);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetColorWithAlpha);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetDepthDefault);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetDepthRange);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetSecondaryShader);
    t->DR_Graphics_NoOperationM = DR_Graphics_NoOperationM;
    DRI_INSTALL_MISSING(t, DR_Graphics_SetFilterMode);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetVSyncInterval);
    t->DR_Graphics_NoOperationN = DR_Graphics_NoOperationN;
    DRI_INSTALL_MISSING(t, DR_Graphics_SetRenderState);
    t->DR_Graphics_NoOperationO = DR_Graphics_NoOperationO;
    DRI_INSTALL_MISSING(t, DR_Graphics_SetRenderStateValue);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetBitmapSourceRectangle);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetScissorRectangle);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetShader);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetShaderConstant);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetShaderPixelConstant);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetShaderVertexConstant);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetTextureAddressMode);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetTextureFilter);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetTextAlign);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetTextCharacterSpacing);
    DRI_INSTALL_MISSING(t, DR_Graphics_GetFontGlyph);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetTextWrapWidth);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetTextJustified);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetTextTransform);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetTextLineSpacing);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetTextMarkupDisabled);
    DRI_INSTALL_MISSING(t, DR_Graphics_FontSupportsText);
    DRI_INSTALL_MISSING(t, DR_Graphics_SetTexture);
    DRI_INSTALL_MISSING(t, DR_Graphics_ShaderHasDefinition);
    DRI_INSTALL_MISSING(t, DR_Graphics_SyncRenderState);
    DRI_INSTALL_MISSING(t, DR_Graphics_UnlockIndexBuffer);
    DRI_INSTALL_MISSING(t, DR_Graphics_UnlockVertexBuffer);
    // The renderer's own slots replace the missing ones above. The colour setters pack the
    // colour bytes blue, green, red, alpha once a renderer implementation exists (always,
    // here) and red, green, blue, alpha in a build without one.
    DRI_InstallRenderer();
    DRI_FillDrawingStateSlots(t);
    if (!DRI_RendererImplementationExists()) DRI_FillRGBAColorSlots(t);
    DRI_FillRendererStackSlots(t);
    DRI_FillBatchDrawingSlots(t);
    DRI_FillShaderSlots(t);
    DRI_FillBufferSlots(t);
    DRI_FillBitmapSlots(t);
    DRI_FillBitmapEditSlots(t);
    table->graphics = t;
}
