// The renderer's GL entry-point table.
#include "engine/graphics/renderer/gl_functions.h"

#include <string.h>

#include "platform/platform.h"

void DRI_LinkGLES2Functions(dr_gl_functions_t* functions) {
    memset(functions, 0, sizeof(*functions));
#define DRI_GL_LINK(name) functions->name = &::name;
    DRI_GL_ES2_FUNCTIONS(DRI_GL_LINK)
#undef DRI_GL_LINK
}

bool DRI_LookUpGLES3Functions(dr_gl_functions_t* functions, ContextImplementation* context,
                              const char** missing) {
    *missing = nullptr;
#define DRI_GL_LOOK_UP(name)                                                             \
    if (!*missing) {                                                                     \
        functions->name = (decltype(functions->name))(context ? context->GetFunction(#name) : nullptr); \
        if (!functions->name) *missing = #name;                                          \
    }
    DRI_GL_ES3_FUNCTIONS(DRI_GL_LOOK_UP)
#undef DRI_GL_LOOK_UP
    if (!*missing) return true;
#define DRI_GL_CLEAR(name) functions->name = nullptr;
    DRI_GL_ES3_FUNCTIONS(DRI_GL_CLEAR)
#undef DRI_GL_CLEAR
    return false;
}
