// The engine services table: its one root record, the sub-tables, and the stand-ins for
// services whose subsystem is not there.
#include "engine/core/services_table.h"

#include <atomic>

#include "engine/core/buffer.h"
#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/core/event_queue.h"
#include "engine/core/features.h"
#include "engine/core/http_client.h"
#include "engine/core/log.h"
#include "engine/core/program_config.h"
#include "engine/core/reinitialize.h"
#include "engine/core/root_services.h"
#include "engine/core/string_commands.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/graphics/recording_graphics.h"
#include "platform/platform.h"

dr_api_t* dr = nullptr;
dr_api_t DRI_ServicesTable{};

namespace {

dr_achievements_api_t achievements_table;
dr_audio_api_t audio_table;
dr_cloud_api_t cloud_table;
dr_file_system_api_t file_system_table;
dr_graphics_api_t graphics_table;
dr_leaderboards_api_t leaderboards_table;
dr_notifications_api_t notifications_table;
dr_social_api_t social_table;
dr_statistics_api_t statistics_table;
dr_threading_api_t threading_table;
dr_ugc_api_t ugc_table;

// Logs, once per slot, that a service is called whose subsystem is not there.
void ReportMissingService(const char* slot_name, std::atomic<bool>* reported) {
    if (!reported->exchange(true)) DR_Log(1, "Engine service '%s' is not available.", slot_name);
}

// The stand-in of one slot: reports the missing service and returns zero, null, false or
// a zeroed record. Tag names the slot; every slot gets its own instance and its own flag.
template <typename Tag, typename Function>
struct MissingService;

template <typename Tag, typename Result, typename... Args>
struct MissingService<Tag, Result (*)(Args...)> {
    static Result Call(Args...) {
        ReportMissingService(Tag::Name(), &reported);
        return Result();
    }
    static inline std::atomic<bool> reported{false};
};

// Slots with printf-style arguments.
template <typename Tag, typename Result, typename... Args>
struct MissingService<Tag, Result (*)(Args..., ...)> {
    static Result Call(Args..., ...) {
        ReportMissingService(Tag::Name(), &reported);
        return Result();
    }
    static inline std::atomic<bool> reported{false};
};

// Stores the stand-in of table->slot, tagged with the slot's name.
#define DRI_INSTALL_MISSING(table, slot)                                              \
    do {                                                                              \
        struct Tag {                                                                  \
            static const char* Name() { return #slot; }                               \
        };                                                                            \
        (table)->slot = &MissingService<Tag, decltype((table)->slot)>::Call;          \
    } while (0)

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

// The achievements services are not there yet.
void FillAchievementsTable(dr_achievements_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Achievements_UnlockAchievement);
    DRI_INSTALL_MISSING(t, DR_Achievements_SetAchievementProgress);
    DRI_INSTALL_MISSING(t, DR_Achievements_CanShowAchievements);
    DRI_INSTALL_MISSING(t, DR_Achievements_ShowAchievements);
    DRI_INSTALL_MISSING(t, DR_Achievements_PassValueToImplementation);
    DRI_INSTALL_MISSING(t, DR_Achievements_PassPointerToImplementation);
}

// The audio services are not there yet.
void FillAudioTable(dr_audio_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Audio_GetChannelSound);
    DRI_INSTALL_MISSING(t, DR_Audio_GetPlayingMusic);
    DRI_INSTALL_MISSING(t, DR_Audio_GetSound);
    DRI_INSTALL_MISSING(t, DR_Audio_GetSoundWithCacheMode);
    DRI_INSTALL_MISSING(t, DR_Audio_AddSoundReferences);
    DRI_INSTALL_MISSING(t, DR_Audio_IsSoundLoaded);
    DRI_INSTALL_MISSING(t, DR_Audio_IsChannelPlaying);
    DRI_INSTALL_MISSING(t, DR_Audio_LoadSound);
    DRI_INSTALL_MISSING(t, DR_Audio_PlayMusic);
    DRI_INSTALL_MISSING(t, DR_Audio_PlaySound);
    DRI_INSTALL_MISSING(t, DR_Audio_PlaySoundDelayed);
    DRI_INSTALL_MISSING(t, DR_Audio_ReleaseSound);
    DRI_INSTALL_MISSING(t, DR_Audio_SetChannelFrequency);
    DRI_INSTALL_MISSING(t, DR_Audio_SetChannelLooping);
    DRI_INSTALL_MISSING(t, DR_Audio_SetChannelPan);
    DRI_INSTALL_MISSING(t, DR_Audio_SetChannelPaused);
    DRI_INSTALL_MISSING(t, DR_Audio_SetChannelVolume);
    DRI_INSTALL_MISSING(t, DR_Audio_SetGlobalVolume);
    DRI_INSTALL_MISSING(t, DR_Audio_SetImplementationMode);
    DRI_INSTALL_MISSING(t, DR_Audio_SlideChannelVolume);
    DRI_INSTALL_MISSING(t, DR_Audio_SlideMusicVolume);
    DRI_INSTALL_MISSING(t, DR_Audio_FindSoundFile);
    DRI_INSTALL_MISSING(t, DR_Audio_StopChannel);
    DRI_INSTALL_MISSING(t, DR_Audio_StopChannelWithFade);
    DRI_INSTALL_MISSING(t, DR_Audio_StopMusic);
}

// The cloud storage services are not there yet.
void FillCloudTable(dr_cloud_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Cloud_IsAvailable);
    DRI_INSTALL_MISSING(t, DR_Cloud_SetData);
    DRI_INSTALL_MISSING(t, DR_Cloud_GetData);
    DRI_INSTALL_MISSING(t, DR_Cloud_RemoveData);
}


// The leaderboards services are not there yet.
void FillLeaderboardsTable(dr_leaderboards_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Leaderboards_SubmitScore);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_RequestScores);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_RequestScoresAroundUserRank);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_CanShowLeaderboards);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_ShowLeaderboards);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetPlayerId);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetLoginState);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_Login);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_QueryImplementationValue);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_PassTextToImplementation);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetCategoryCount);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetCategoryId);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetCategoryIndex);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_IsCategoryLowestScoreFirst);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetScoreRequestLimit);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetCategoryParameter);
}

// The local notifications services are not there yet.
void FillNotificationsTable(dr_notifications_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Notifications_IsAvailable);
    DRI_INSTALL_MISSING(t, DR_Notifications_RegisterForNotifications);
    DRI_INSTALL_MISSING(t, DR_Notifications_RemoveAllLocalNotifications);
    DRI_INSTALL_MISSING(t, DR_Notifications_SetLocalNotification);
}

// The social network services are not there yet.
void FillSocialTable(dr_social_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Social_IsAvailable);
    DRI_INSTALL_MISSING(t, DR_Social_Login);
    DRI_INSTALL_MISSING(t, DR_Social_Logout);
    DRI_INSTALL_MISSING(t, DR_Social_RequestFriends);
    DRI_INSTALL_MISSING(t, DR_Social_SetUserValue);
    DRI_INSTALL_MISSING(t, DR_Social_GetProfilePicture);
}

// The statistics services are not there yet.
void FillStatisticsTable(dr_statistics_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Statistics_SendEvent);
}


// The user-generated content services are not there yet.
void FillUGCTable(dr_ugc_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_UGC_IsEnabled);
    DRI_INSTALL_MISSING(t, DR_UGC_RefreshItems);
    DRI_INSTALL_MISSING(t, DR_UGC_IsItemListReady);
    DRI_INSTALL_MISSING(t, DR_UGC_GetItemCount);
    DRI_INSTALL_MISSING(t, DR_UGC_GetItem);
    DRI_INSTALL_MISSING(t, DR_UGC_PassItemToImplementation);
    DRI_INSTALL_MISSING(t, DR_UGC_UnsubscribeItem);
    DRI_INSTALL_MISSING(t, DR_UGC_PublishItem);
    DRI_INSTALL_MISSING(t, DR_UGC_BrowseItems);
}

}  // namespace

// No renderer implementation exists until the graphics subsystem provides one.
bool DRI_RendererImplementationExists() { return false; }

void DRI_FillGraphicsTable(dr_api_t* table) {
    dr_graphics_api_t* t = &graphics_table;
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
    // The colour setters pack the colour bytes blue, green, red, alpha once the renderer
    // implementation exists and red, green, blue, alpha before; neither variant is there yet.
    if (DRI_RendererImplementationExists()) {
        DRI_INSTALL_MISSING(t, DR_Graphics_SetColor);
        DRI_INSTALL_MISSING(t, DR_Graphics_SetColorWithAlpha);
    } else {
        DRI_INSTALL_MISSING(t, DR_Graphics_SetColor);
        DRI_INSTALL_MISSING(t, DR_Graphics_SetColorWithAlpha);
    }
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
    // Until the renderer exists, the stacks, the drawing state and the clears are recorded
    // (and the clears reach GL), so the frame can check its balance and programs can clear.
    DRI_FillRecordingGraphicsTable(t);
    table->graphics = t;
}

void DRI_FillServicesTable(dr_api_t* table) {
    FillAchievementsTable(&achievements_table);
    table->achievements = &achievements_table;
    FillAudioTable(&audio_table);
    table->audio = &audio_table;
    FillCloudTable(&cloud_table);
    table->cloud = &cloud_table;
    DRI_FillFileSystemTable(&file_system_table);
    table->fs = &file_system_table;
    DRI_FillGraphicsTable(table);
    FillLeaderboardsTable(&leaderboards_table);
    table->leaderboards = &leaderboards_table;
    FillNotificationsTable(&notifications_table);
    table->notifications = &notifications_table;
    FillSocialTable(&social_table);
    table->social = &social_table;
    FillStatisticsTable(&statistics_table);
    table->statistics = &statistics_table;
    DRI_FillThreadingTable(&threading_table);
    table->threading = &threading_table;
    FillUGCTable(&ugc_table);
    table->ugc = &ugc_table;

    // Root slots; the developer console (autocompletion) is not there yet.
    table->DR_AddAutocompletion = DR_AddAutocompletion;
    table->DR_CreateBuffer = DR_CreateBuffer;
    table->DR_Alloc = DR_Alloc;
    table->DR_Call = DR_Call;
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
    table->DR_GetProgramParameter = DR_GetProgramParameter;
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
    table->DR_ReinitializeWithParameters = DR_ReinitializeWithParameters;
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
