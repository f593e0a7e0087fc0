// The graphics sub-table of the engine services table.
#include "engine/graphics/graphics_table.h"

#include "engine/core/frame_steps.h"
#include "engine/core/engine_state.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/font_registry.h"
#include "engine/graphics/fonts/text_layout.h"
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
    t->DR_Graphics_NoOperationA = DR_Graphics_NoOperationA;
    t->DR_Graphics_NoOperationB = DR_Graphics_NoOperationB;
    t->DR_Graphics_NoOperationC = DR_Graphics_NoOperationC;
    t->DR_Graphics_NoOperationD = DR_Graphics_NoOperationD;
    t->DR_Graphics_NoOperationE = DR_Graphics_NoOperationE;
    t->DR_Graphics_NoOperationF = DR_Graphics_NoOperationF;
    t->DR_Graphics_NoOperationG = DR_Graphics_NoOperationG;
    t->DR_Graphics_NoOperationH = DR_Graphics_NoOperationH;
    t->DR_Graphics_NoOperationI = DR_Graphics_NoOperationI;
    t->DR_Graphics_NoOperationJ = DR_Graphics_NoOperationJ;
    t->DR_Graphics_NoOperationK = DR_Graphics_NoOperationK;
    t->DR_Graphics_NoOperationL = DR_Graphics_NoOperationL;
    t->DR_Graphics_NoOperationM = DR_Graphics_NoOperationM;
    t->DR_Graphics_NoOperationN = DR_Graphics_NoOperationN;
    t->DR_Graphics_NoOperationO = DR_Graphics_NoOperationO;
    // The colour setters pack the colour bytes blue, green, red, alpha once a renderer
    // implementation exists (always, here) and red, green, blue, alpha in a build without one.
    DRI_InstallRenderer();
    DRI_FillDrawingStateSlots(t);
    if (!DRI_RendererImplementationExists()) DRI_FillRGBAColorSlots(t);
    DRI_FillRendererStackSlots(t);
    DRI_FillBatchDrawingSlots(t);
    DRI_FillShaderSlots(t);
    DRI_FillBufferSlots(t);
    DRI_FillBitmapSlots(t);
    DRI_FillBitmapEditSlots(t);
    DRI_FillFontSlots(t);
    DRI_FillTextSlots(t);
    // Core code (the console) draws with the built-in font and reads font sizes through these.
    DRI_Engine.default_font = &DRI_DefaultFont;
    DRI_Engine.font_metrics = DRI_GetFontMetrics;
    table->graphics = t;
}
