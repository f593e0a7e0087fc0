// The core's root slots.
#include "engine/core/core_services.h"

#include "engine/core/buffer.h"
#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/core/event_queue.h"
#include "engine/core/features.h"
#include "engine/core/http_client.h"
#include "engine/core/log.h"
#include "engine/core/root_services.h"
#include "platform/platform.h"

void DRI_FillCoreRootSlots(dr_api_t* table) {
    table->DR_AddAutocompletion = DR_AddAutocompletion;
    table->DR_CreateBuffer = DR_CreateBuffer;
    table->DR_Alloc = DR_Alloc;
    table->DR_Compress = DR_Compress;
    table->DR_ReleaseBuffer = DR_ReleaseBuffer;
    table->DR_ReleaseStringList = DR_ReleaseStringList;
    table->DR_Free = DR_Free;
    table->DR_GetLocalDateTime = DR_GetLocalDateTime;
    table->DR_GetPlatformInfoText = DR_GetPlatformInfoText;
    table->DR_ConvertTimeToLocalDateTime = DR_ConvertTimeToLocalDateTime;
    table->DR_GetKeyStatef = DR_GetKeyStatef;
    table->DR_GetKeyStatei = DR_GetKeyStatei;
    table->DR_GetMousePosition = DR_GetMousePosition;
    table->DR_GetRandomNumber = DR_GetRandomNumber;
    table->DR_GetTime = DR_GetTime;
    table->DR_GetTimeNanoseconds = DR_GetTimeNanoseconds;
    table->DR_GetTimeSecondsElapsedSinceEpoch = DR_GetTimeSecondsElapsedSinceEpoch;
    table->DR_IsCompressed = DR_IsCompressed;
    table->DR_IsDeveloperModeEnabled = DR_IsDeveloperModeEnabled;
    table->DR_IsShutdownSignalled = DR_IsShutdownSignalled;
    table->DR_Popup = DR_Popup;
    table->DR_Log = DR_Log;
    table->DR_DebugPrint = DR_DebugPrint;
    table->DR_ProductFeatureExists = DR_ProductFeatureExists;
    table->DR_PostEvent = DR_PostEvent;
    table->DR_HTTPRequest = DR_HTTPRequest;
    table->DR_HTTPRequestWithHeaders = DR_HTTPRequestWithHeaders;
    table->DR_PlatformNoOperationA = DR_PlatformNoOperationA;
    table->DR_SetKeyStatef = DR_SetKeyStatef;
    table->DR_SetKeyStatei = DR_SetKeyStatei;
    table->DR_PlatformNoOperationB = DR_PlatformNoOperationB;
    table->DR_InitEvent = DR_InitEvent;
    table->DR_SignalShutdown = DR_SignalShutdown;
    table->DR_Decompress = DR_Decompress;
}
