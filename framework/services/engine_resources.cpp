#include "framework/services/engine_resources.h"

EngineResources& GetEngineResources() {
    static EngineResources resources;
    return resources;
}
