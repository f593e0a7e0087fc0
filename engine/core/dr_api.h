// The engine services table: one record of function pointers, and its sub-tables, through
// which the engine's own code and the program reach every engine service (dr->slot).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/buffer.h"
#include "engine/core/clock.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/core/root_services.h"

// Records owned by the subsystems that serve them.
struct dr_bitmap_t;             // a bitmap or render target
struct dr_bitmap_params_t;      // creation parameters of a bitmap
struct dr_font_t;
struct dr_font_glyph_t;
struct dr_shader_t;
struct dr_vertex_buffer_t;
struct dr_index_buffer_t;
struct dr_batch_vertex_t;       // one 24-byte vertex of the 2D batch
struct dr_render_target_set_t;  // four colour targets, a depth target and their faces
struct dr_sound_t;
struct dr_file_t;
struct dr_file_info_t;
struct dr_mutex_t;
struct dr_leaderboard_score_t;
struct dr_ugc_item_t;

// A 4x4 matrix: row-major, translation in elements 3, 7 and 11.
struct dr_matrix4_t {
    float m[16];
};

// A colour of four floats 0..1.
struct dr_color_t {
    float r;
    float g;
    float b;
    float a;
};

struct dr_vector4_t {
    float x;
    float y;
    float z;
    float w;
};

typedef void (*dr_thread_function_t)(void* data);
typedef void (*dr_job_function_t)(void* data);

struct dr_achievements_api_t {
    void (*DR_Achievements_UnlockAchievement)(int player, const char* achievement_id);
    void (*DR_Achievements_SetAchievementProgress)(int player, const char* achievement_id, float percent);
    bool (*DR_Achievements_CanShowAchievements)();
    void (*DR_Achievements_ShowAchievements)(int player);
    void (*DR_Achievements_PassValueToImplementation)(void* pointer, int value);
    void* (*DR_Achievements_PassPointerToImplementation)(void* pointer);
};

struct dr_audio_api_t {
    dr_sound_t* (*DR_Audio_GetChannelSound)(uint64_t channel);
    dr_sound_t* (*DR_Audio_GetPlayingMusic)();
    dr_sound_t* (*DR_Audio_GetSound)(const char* name);
    dr_sound_t* (*DR_Audio_GetSoundWithCacheMode)(const char* name, int cache_mode);
    void (*DR_Audio_AddSoundReferences)(dr_sound_t* sound, const int* count);
    bool (*DR_Audio_IsSoundLoaded)(dr_sound_t* sound);
    bool (*DR_Audio_IsChannelPlaying)(uint64_t channel);
    dr_sound_t* (*DR_Audio_LoadSound)(const char* name);
    void (*DR_Audio_PlayMusic)(dr_sound_t* sound, float volume, float fade_in_seconds);
    uint64_t (*DR_Audio_PlaySound)(dr_sound_t* sound, float volume, float pan, float frequency);
    uint64_t (*DR_Audio_PlaySoundDelayed)(dr_sound_t* sound, bool loop, float volume, float pan,
                                          float frequency, float delay_seconds);
    void (*DR_Audio_ReleaseSound)(dr_sound_t* sound);
    void (*DR_Audio_SetChannelFrequency)(uint64_t channel, float frequency);
    void (*DR_Audio_SetChannelLooping)(uint64_t channel, bool looping);
    void (*DR_Audio_SetChannelPan)(uint64_t channel, float pan);
    void (*DR_Audio_SetChannelPaused)(uint64_t channel, bool paused);
    void (*DR_Audio_SetChannelVolume)(uint64_t channel, float volume);
    void (*DR_Audio_SetGlobalVolume)(float volume);
    // Pauses (non-zero) or resumes (0) the music; also called DR_Audio_SetMusicPaused.
    void (*DR_Audio_SetImplementationMode)(int paused);
    void (*DR_Audio_SlideChannelVolume)(uint64_t channel, float target_volume, float seconds);
    void (*DR_Audio_SlideMusicVolume)(float target_volume, float seconds);
    bool (*DR_Audio_FindSoundFile)(const char* name);
    void (*DR_Audio_StopChannel)(uint64_t channel);
    void (*DR_Audio_StopChannelWithFade)(uint64_t channel, float seconds);
    void (*DR_Audio_StopMusic)(float fade_out_seconds);
};

struct dr_cloud_api_t {
    bool (*DR_Cloud_IsAvailable)();
    void (*DR_Cloud_SetData)(const char* key, const void* data, int size);
    dr_buffer_t* (*DR_Cloud_GetData)(const char* key);  // released with DR_ReleaseBuffer
    void (*DR_Cloud_RemoveData)(const char* key);
};

// Paths are virtual ("res://...", "user://...", or relative through the search paths).
struct dr_file_system_api_t {
    void (*DR_FileSystem_AddSearchPath)(const char* path, bool first);
    void (*DR_FileSystem_CloseFile)(dr_file_t* file);
    bool (*DR_FileSystem_CreateDirectory)(const char* path);
    bool (*DR_FileSystem_DeleteDirectory)(const char* path, bool with_files);
    bool (*DR_FileSystem_DeleteFile)(const char* path);
    dr_string_list_t* (*DR_FileSystem_FindFiles)(const char* path, const char* wildcards, bool recursive);
    bool (*DR_FileSystem_FileExists)(const char* path);
    int (*DR_FileSystem_FlushFile)(dr_file_t* file);
    bool (*DR_FileSystem_GetFileInfo)(const char* path, dr_file_info_t* info);
    int64_t (*DR_FileSystem_GetFilePosition)(dr_file_t* file);
    dr_string_list_t* (*DR_FileSystem_GetSearchPaths)();
    bool (*DR_FileSystem_IsPathValid)(const char* path);
    bool (*DR_FileSystem_Mount)(const char* kind, int mode);
    dr_file_t* (*DR_FileSystem_OpenFile)(const char* path, const char* mode);
    bool (*DR_FileSystem_OpenPath)(const char* path);
    size_t (*DR_FileSystem_ReadFile)(void* destination, size_t byte_count, dr_file_t* file);
    void (*DR_FileSystem_RemoveSearchPath)(const char* path);
    bool (*DR_FileSystem_SearchPathExists)(const char* path);
    int (*DR_FileSystem_SeekFile)(dr_file_t* file, int32_t offset, int origin);
    const char* (*DR_FileSystem_ShowNativeFileSelectDialog)(const char* start_path, const char* wildcards,
                                                            int flag);
    void (*DR_FileSystem_Unmount)(const char* kind);
    size_t (*DR_FileSystem_WriteFile)(const void* source, size_t byte_count, dr_file_t* file);
    // Copies a whole file; true when every byte arrived. The destination is replaced in one
    // step, so a failed copy leaves it as it was.
    bool (*DR_CopyFile)(const char* source, const char* destination);
};

// Float arguments of drawing and of the drawing and text state are taken by address,
// except those of the clears, of SetDepthRange and the line widths of DrawBitmapLine.
struct dr_graphics_api_t {
    int (*DR_Graphics_NoOperationA)();
    void (*DR_Graphics_NoOperationB)();
    void (*DR_Graphics_NoOperationC)();
    void (*DR_Graphics_NoOperationD)();
    int (*DR_Graphics_NoOperationE)();
    void (*DR_Graphics_Clear)(float red, float green, float blue, float alpha, float depth);
    void (*DR_Graphics_ClearDepth)(float depth);
    void (*DR_Graphics_ClearRGB)(float red, float green, float blue);
    void (*DR_Graphics_ClearRGBA)(float red, float green, float blue, float alpha);
    int (*DR_Graphics_NoOperationF)();
    dr_bitmap_t* (*DR_Graphics_CreateBitmap)(const char* name, const dr_bitmap_params_t* params);
    void (*DR_Graphics_CopyBitmapRenderTargetDataToPixels)(dr_bitmap_t* bitmap);
    dr_index_buffer_t* (*DR_Graphics_CreateIndexBuffer)(const uint16_t* indices, int index_count,
                                                        uint32_t usage);
    dr_vertex_buffer_t* (*DR_Graphics_CreateVertexBuffer)(uint32_t vertex_format, const void* vertices,
                                                          int vertex_count, uint32_t usage);
    void (*DR_Graphics_DiscardStateCache)();
    void (*DR_Graphics_DrawBitmap)(dr_bitmap_t* bitmap, const float* x, const float* y);
    void (*DR_Graphics_DrawBitmapQuad)(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad);
    void (*DR_Graphics_DrawBitmapLine)(dr_bitmap_t* bitmap, const float* point0, const float* point1,
                                       const dr_color_t* color0, const dr_color_t* color1, float width0,
                                       float width1);
    void (*DR_Graphics_DrawBitmapRS)(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle,
                                     const float* scale);
    void (*DR_Graphics_DrawLine)(const float* x0, const float* y0, const float* x1, const float* y1);
    void (*DR_Graphics_DrawLine3D)(const dr_batch_vertex_t* line);
    void (*DR_Graphics_DrawRect)(const float* x, const float* y, const float* width, const float* height);
    void (*DR_Graphics_DrawSubBitmap)(dr_bitmap_t* bitmap, const float* x, const float* y,
                                      const float* source_x0, const float* source_y0, const float* source_x1,
                                      const float* source_y1);
    float (*DR_Graphics_DrawText)(dr_font_t* font, const float* x, const float* y, const char* format, ...);
    void (*DR_Graphics_DrawTriangles)(dr_bitmap_t* bitmap, const dr_batch_vertex_t* vertices, int vertex_count,
                                      const uint16_t* indices, int index_count);
    void (*DR_Graphics_DrawVertexBuffer)(dr_vertex_buffer_t* vertices, dr_index_buffer_t* indices);
    void (*DR_Graphics_DrawVertexData)(uint32_t vertex_format, const void* vertices, int vertex_count,
                                       const uint16_t* indices, int index_count);
    void (*DR_Graphics_DrawVertexBufferEx)(dr_vertex_buffer_t* vertices, dr_index_buffer_t* indices,
                                           int instance_count);
    void (*DR_Graphics_DrawVertexBufferCount)(dr_vertex_buffer_t* vertices, dr_index_buffer_t* indices,
                                              int unused, const int* index_count);
    void (*DR_Graphics_NoOperationG)();
    void (*DR_Graphics_NoOperationH)();
    void (*DR_Graphics_NoOperationI)();
    void (*DR_Graphics_FreeIndexBuffer)(dr_index_buffer_t* buffer);
    void (*DR_Graphics_FreeVertexBuffer)(dr_vertex_buffer_t* buffer);
    float (*DR_Graphics_GetAlpha)();
    dr_bitmap_t* (*DR_Graphics_GetBitmap)(const char* name);
    dr_bitmap_t* (*DR_Graphics_GetBitmapByIndex)(const int* index);
    dr_bitmap_t* (*DR_Graphics_GetBitmapWithCacheMode)(const char* name, int cache_mode);
    int (*DR_Graphics_GetBlend)();
    dr_color_t (*DR_Graphics_GetColor)();
    float (*DR_Graphics_GetDepthDefault)();
    int (*DR_Graphics_GetNumDisplays)();
    int (*DR_Graphics_GetFeatures)();
    dr_font_t* (*DR_Graphics_GetFont)(const char* name);
    int (*DR_Graphics_GetMaximumTextureSize)();
    int (*DR_Graphics_GetNumBitmaps)();
    int (*DR_Graphics_GetFilterMode)();
    bool (*DR_Graphics_IsRenderStateEnabled)(int state);
    dr_vector4_t (*DR_Graphics_NoOperationJ)();
    int (*DR_Graphics_GetRenderState)(int state);
    dr_shader_t* (*DR_Graphics_GetShader)(const char* name);
    float* (*DR_Graphics_GetShaderConstant)(dr_shader_t* shader, int index);
    int (*DR_Graphics_GetShaderConstantIndex)(dr_shader_t* shader, const char* name);
    float* (*DR_Graphics_GetShaderPixelConstant)(dr_shader_t* shader, int index);
    int (*DR_Graphics_GetShaderPixelConstantIndex)(dr_shader_t* shader, const char* name);
    // The shader's tags text; also called DR_Graphics_GetShaderTags.
    const char* (*DR_Graphics_GetShaderRendererData)(dr_shader_t* shader);
    const char* (*DR_Graphics_GetShaderUserParameter)(dr_shader_t* shader, const char* name);
    float* (*DR_Graphics_GetShaderVertexConstant)(dr_shader_t* shader, int index);
    int (*DR_Graphics_GetShaderVertexConstantIndex)(dr_shader_t* shader, const char* name);
    const char* (*DR_Graphics_GetSupportedResolutions)(int display_index);
    int (*DR_Graphics_GetTextAlign)();
    float (*DR_Graphics_GetTextHeight)(dr_font_t* font, const char* format, ...);
    void (*DR_Graphics_GetTextSize)(dr_font_t* font, float* width, float* height, const char* format, ...);
    int (*DR_Graphics_GetTextureSlotIndex)(dr_shader_t* shader, const char* name);
    float (*DR_Graphics_GetTextWidth)(dr_font_t* font, const char* format, ...);
    void (*DR_Graphics_GetRenderTargetSize)(int* width, int* height);
    const float* (*DR_Graphics_GetViewPosition)();
    void (*DR_Graphics_IncreaseBitmapReferenceCount)(dr_bitmap_t* bitmap, const int* amount);
    int (*DR_Graphics_NoOperationK)();
    bool (*DR_Graphics_IsShaderLoaded)(dr_shader_t* shader);
    bool (*DR_Graphics_IsTextureFormatSupported)(const dr_bitmap_params_t* params);
    dr_bitmap_t* (*DR_Graphics_LoadBitmap)(const char* name, int cache_mode);
    dr_font_t* (*DR_Graphics_LoadFont)(const char* name);
    bool (*DR_Graphics_LockIndexBuffer)(dr_index_buffer_t* buffer);
    bool (*DR_Graphics_LockVertexBuffer)(dr_vertex_buffer_t* buffer);
    dr_matrix4_t (*DR_Graphics_PeekProjectionTransform)();
    dr_bitmap_t* (*DR_Graphics_PeekRenderTargets)();
    dr_matrix4_t (*DR_Graphics_PeekViewTransform)();
    dr_matrix4_t (*DR_Graphics_PeekWorldTransform)();
    void (*DR_Graphics_PopProjectionTransform)();
    void (*DR_Graphics_PopRenderTargets)();
    void (*DR_Graphics_PopScissorRectangle)();
    void (*DR_Graphics_PopShader)();
    void (*DR_Graphics_PopViewTransform)();
    void (*DR_Graphics_PopWorldTransform)();
    void (*DR_Graphics_PushProjectionTransform)(const dr_matrix4_t* matrix);
    void (*DR_Graphics_PushRenderTarget)(dr_bitmap_t* color_target);
    void (*DR_Graphics_PushRenderTargets)(const dr_render_target_set_t* targets);
    void (*DR_Graphics_PushRenderTargetWithDepth)(dr_bitmap_t* color_target, dr_bitmap_t* depth_target);
    void (*DR_Graphics_PushScissorRectangle)(int x, int y, int width, int height);
    void (*DR_Graphics_PushShader)(dr_shader_t* shader);
    void (*DR_Graphics_PushViewTransform)(const dr_matrix4_t* matrix);
    void (*DR_Graphics_PushWorldTransform)(const dr_matrix4_t* matrix);
    void (*DR_Graphics_RefreshBitmap)(dr_bitmap_t* bitmap);
    bool (*DR_Graphics_RefreshFont)(dr_font_t* font);
    void (*DR_Graphics_ReleaseBitmap)(dr_bitmap_t* bitmap);
    void (*DR_Graphics_ReleaseFont)(dr_font_t* font);
    bool (*DR_Graphics_ReleaseShader)(dr_shader_t* shader);
    void (*DR_Graphics_RemoveBitmapHandle)(dr_bitmap_t* bitmap);
    void (*DR_Graphics_ResizeBitmap)(dr_bitmap_t* bitmap, int width, int height);
    bool (*DR_Graphics_SaveBitmap)(dr_bitmap_t* bitmap, const char* path, int quality);
    bool (*DR_Graphics_SaveFont)(dr_font_t* font, const char* path);
    void (*DR_Graphics_NoOperationL)();
    void (*DR_Graphics_SetAlpha)(const float* alpha);
    void (*DR_Graphics_SetBitmapCacheMode)(dr_bitmap_t* bitmap, int cache_mode);
    void (*DR_Graphics_SetBitmapFrame)(dr_bitmap_t* bitmap, int frame);
    void (*DR_Graphics_SetBlend)(int mode);
    void (*DR_Graphics_SetColor)(const float* red, const float* green, const float* blue);
    void (*DR_Graphics_SetColorWithAlpha)(const dr_color_t* color);
    void (*DR_Graphics_SetDepthDefault)(const float* z);
    void (*DR_Graphics_SetDepthRange)(float near_depth, float distance, float far_depth);
    void (*DR_Graphics_SetSecondaryShader)(dr_shader_t* shader);
    void (*DR_Graphics_NoOperationM)();
    void (*DR_Graphics_SetFilterMode)(int mode);
    void (*DR_Graphics_SetVSyncInterval)(int interval);
    int (*DR_Graphics_NoOperationN)();
    void (*DR_Graphics_SetRenderState)(int state, int value);
    void (*DR_Graphics_NoOperationO)();
    void (*DR_Graphics_SetRenderStateValue)(int state, int value);
    void (*DR_Graphics_SetBitmapSourceRectangle)(dr_bitmap_t* bitmap, int x, int y, int width, int height);
    bool (*DR_Graphics_SetScissorRectangle)(int x, int y, int width, int height);
    void (*DR_Graphics_SetShader)(dr_shader_t* shader);
    void (*DR_Graphics_SetShaderConstant)(dr_shader_t* shader, int index, int count, const float* value);
    void (*DR_Graphics_SetShaderPixelConstant)(dr_shader_t* shader, int index, int count, const float* value);
    void (*DR_Graphics_SetShaderVertexConstant)(dr_shader_t* shader, int index, int count, const float* value);
    void (*DR_Graphics_SetTextureAddressMode)(int unit, int s, int t, int r);
    void (*DR_Graphics_SetTextureFilter)(int unit, int minification, int magnification, int mip_minification);
    void (*DR_Graphics_SetTextAlign)(const int* flags);
    void (*DR_Graphics_SetTextCharacterSpacing)(const float* spacing);
    dr_font_glyph_t* (*DR_Graphics_GetFontGlyph)(dr_font_t* font, uint32_t code_point);
    void (*DR_Graphics_SetTextWrapWidth)(const float* width);
    void (*DR_Graphics_SetTextJustified)(bool justified);
    void (*DR_Graphics_SetTextTransform)(const float* x_scale, const float* y_scale, const float* angle);
    void (*DR_Graphics_SetTextLineSpacing)(const float* spacing);
    void (*DR_Graphics_SetTextMarkupDisabled)(bool disabled);
    bool (*DR_Graphics_FontSupportsText)(dr_font_t* font, const char* text);
    void (*DR_Graphics_SetTexture)(int unit, dr_bitmap_t* bitmap);
    bool (*DR_Graphics_ShaderHasDefinition)(dr_shader_t* shader, const char* word);
    void (*DR_Graphics_SyncRenderState)();
    void (*DR_Graphics_UnlockIndexBuffer)(dr_index_buffer_t* buffer);
    void (*DR_Graphics_UnlockVertexBuffer)(dr_vertex_buffer_t* buffer);
};

// Players are 0 to 3.
struct dr_leaderboards_api_t {
    void (*DR_Leaderboards_SubmitScore)(int player, const dr_leaderboard_score_t* score, const char* category_id);
    bool (*DR_Leaderboards_RequestScores)(int first_rank, int count, int filter, const char* category_id);
    bool (*DR_Leaderboards_RequestScoresAroundUserRank)(int player, int count, const char* category_id);
    bool (*DR_Leaderboards_CanShowLeaderboards)();
    void (*DR_Leaderboards_ShowLeaderboards)(int player, const char* category_id);
    const char* (*DR_Leaderboards_GetPlayerId)(int player);
    int (*DR_Leaderboards_GetLoginState)(int player);
    void (*DR_Leaderboards_Login)(int player);
    int (*DR_Leaderboards_QueryImplementationValue)();
    void (*DR_Leaderboards_PassTextToImplementation)(const char* text);
    int (*DR_Leaderboards_GetCategoryCount)();
    const char* (*DR_Leaderboards_GetCategoryId)(int index);
    int (*DR_Leaderboards_GetCategoryIndex)(const char* category_id);
    bool (*DR_Leaderboards_IsCategoryLowestScoreFirst)(const char* category_id);
    int (*DR_Leaderboards_GetScoreRequestLimit)();
    const char* (*DR_Leaderboards_GetCategoryParameter)(const char* category_id, const char* key);
};

struct dr_notifications_api_t {
    bool (*DR_Notifications_IsAvailable)();
    void (*DR_Notifications_RegisterForNotifications)();
    void (*DR_Notifications_RemoveAllLocalNotifications)();
    void (*DR_Notifications_SetLocalNotification)(const char* id, const char* title, const char* text,
                                                  int seconds);
};

struct dr_social_api_t {
    bool (*DR_Social_IsAvailable)();
    void (*DR_Social_Login)();
    void (*DR_Social_Logout)();
    void (*DR_Social_RequestFriends)();
    void (*DR_Social_SetUserValue)(int value);
    dr_bitmap_t* (*DR_Social_GetProfilePicture)(const char* user_id, int size);
};

struct dr_statistics_api_t {
    void (*DR_Statistics_SendEvent)(int player, int value, const char* event_name,
                                    const dr_string_list_t* parameters);
};

struct dr_threading_api_t {
    // Returns the new thread's number, or 0 when nothing was started.
    int (*DR_Threading_CreateThread)(const char* name, dr_thread_function_t function, void* data, int flags);
    int (*DR_Threading_GetCurrentThreadId)();
    dr_mutex_t* (*DR_Threading_CreateMutex)(const char* name);
    bool (*DR_Threading_IsMainThread)();
    bool (*DR_Threading_HasMainThreadAccess)();
    int (*DR_Threading_LockMutex)(dr_mutex_t* mutex);
    void (*DR_Threading_DestroyMutex)(dr_mutex_t* mutex);
    void (*DR_Threading_QueueJob)(void* data, dr_job_function_t function);
    void (*DR_Threading_Sleep)(int milliseconds);
    void (*DR_Threading_SleepNanoseconds)(int64_t nanoseconds);
    void (*DR_Threading_LockMainThreadAccess)();
    void (*DR_Threading_UnlockMainThreadAccess)();
    int (*DR_Threading_TryLockMutex)(dr_mutex_t* mutex);
    int (*DR_Threading_UnlockMutex)(dr_mutex_t* mutex);
    void (*DR_Threading_FinishJobs)();
    void (*DR_Threading_Yield)();
};

// One user-content item as the service lists it, or the description of an upload. Texts are
// C texts, null when absent; the service owns the records it lists, the caller owns a
// description it passes to DR_UGC_PublishItem.
struct dr_ugc_item_t {
    char* id;
    char* title;
    char* description;
    char* tags;
    char* content_folder;
    char* source_folder;
    int32_t visibility;              // 0 PUBLIC, 1 FRIENDS_ONLY, 2 PRIVATE
    uint8_t subscribe_after_upload;
    int32_t reserved;                // always 0
};

// Uploads end with engine event 42 (dr_ugc_upload_event_t): result, then the upload handle.
struct dr_ugc_api_t {
    bool (*DR_UGC_IsEnabled)();
    void (*DR_UGC_RefreshItems)();
    bool (*DR_UGC_IsItemListReady)();
    int (*DR_UGC_GetItemCount)();
    dr_ugc_item_t* (*DR_UGC_GetItem)(int index);
    void (*DR_UGC_PassItemToImplementation)(void* item);
    void (*DR_UGC_UnsubscribeItem)(const char* item_id);
    void* (*DR_UGC_PublishItem)(const dr_ugc_item_t* description);
    void (*DR_UGC_BrowseItems)();
};

// HTTP method codes of the request slots.
enum { DR_HTTP_POST = 1, DR_HTTP_GET = 2, DR_HTTP_HEAD = 3, DR_HTTP_PUT = 4, DR_HTTP_DELETE = 5 };

// The root record: 37 service slots, then the 11 sub-tables.
struct dr_api_t {
    void (*DR_AddAutocompletion)(const char* text, const char* description);
    dr_buffer_t* (*DR_CreateBuffer)(int32_t size);
    void* (*DR_Alloc)(size_t size);
    // The reply belongs to the engine and stays valid until the same command is called again.
    const char* (*DR_Call)(const char* command, const char* parameter);
    dr_buffer_t* (*DR_Compress)(const void* data, uint32_t size);
    void (*DR_ReleaseBuffer)(dr_buffer_t* buffer);
    void (*DR_ReleaseStringList)(dr_string_list_t* list);
    void (*DR_Free)(void* memory);
    dr_date_time_t (*DR_GetLocalDateTime)();
    const char* (*DR_GetPlatformInfoText)();
    uint64_t (*DR_ConvertTimeToLocalDateTime)(int64_t seconds_since_epoch);
    float (*DR_GetKeyStatef)(int key);
    int (*DR_GetKeyStatei)(int key);
    dr_vector2_t (*DR_GetMousePosition)(int pointer_index);
    const char* (*DR_GetProgramParameter)(const char* name);
    uint64_t (*DR_GetRandomNumber)();
    uint32_t (*DR_GetTime)();
    int64_t (*DR_GetTimeNanoseconds)();
    int64_t (*DR_GetTimeSecondsElapsedSinceEpoch)();
    bool (*DR_IsCompressed)(const void* data, uint32_t size);
    bool (*DR_IsDeveloperModeEnabled)();
    bool (*DR_IsShutdownSignalled)();
    int (*DR_Popup)(int level, const char* format, ...);
    int (*DR_Log)(int level, const char* format, ...);
    int (*DR_DebugPrint)(const char* format, ...);
    bool (*DR_ProductFeatureExists)(const char* token);
    bool (*DR_ReinitializeWithParameters)(const dr_parameters_t* parameters);
    void (*DR_PostEvent)(const dr_event_t* event);
    // Response buffers are created by the engine and released by the caller; the cancel
    // flag, when given, is read and cancels the request at 1. Returns the HTTP status or
    // a negative error code.
    int (*DR_HTTPRequest)(int method, const char* url, const char* content_type, const void* body,
                          int body_length, dr_buffer_t** response_body, const int* cancel);
    int (*DR_HTTPRequestWithHeaders)(int method, const char* url, const char* headers, int headers_length,
                                     const void* body, int body_length, dr_buffer_t** response_headers,
                                     dr_buffer_t** response_body, const int* cancel);
    void (*DR_PlatformNoOperationA)();
    void (*DR_SetKeyStatef)(int key, float value);
    void (*DR_SetKeyStatei)(int key, int value);
    void (*DR_PlatformNoOperationB)();
    void (*DR_InitEvent)(dr_event_t* event, int type);
    void (*DR_SignalShutdown)();
    dr_buffer_t* (*DR_Decompress)(const void* data, uint32_t size);

    dr_achievements_api_t* achievements;
    dr_audio_api_t* audio;
    dr_cloud_api_t* cloud;
    dr_file_system_api_t* fs;
    dr_graphics_api_t* graphics;
    dr_leaderboards_api_t* leaderboards;
    dr_notifications_api_t* notifications;
    dr_social_api_t* social;
    dr_statistics_api_t* statistics;
    dr_threading_api_t* threading;
    dr_ugc_api_t* ugc;
};

static_assert(sizeof(dr_api_t) == (37 + 11) * sizeof(void*), "dr_api_t has 37 slots and 11 sub-tables");
static_assert(sizeof(dr_achievements_api_t) == 6 * sizeof(void*), "6 achievements slots");
static_assert(sizeof(dr_audio_api_t) == 25 * sizeof(void*), "25 audio slots");
static_assert(sizeof(dr_cloud_api_t) == 4 * sizeof(void*), "4 cloud slots");
static_assert(sizeof(dr_file_system_api_t) == 23 * sizeof(void*), "23 file system slots");
static_assert(sizeof(dr_graphics_api_t) == 141 * sizeof(void*), "141 graphics slots");
static_assert(sizeof(dr_leaderboards_api_t) == 16 * sizeof(void*), "16 leaderboards slots");
static_assert(sizeof(dr_notifications_api_t) == 4 * sizeof(void*), "4 notifications slots");
static_assert(sizeof(dr_social_api_t) == 6 * sizeof(void*), "6 social slots");
static_assert(sizeof(dr_statistics_api_t) == 1 * sizeof(void*), "1 statistics slot");
static_assert(sizeof(dr_threading_api_t) == 16 * sizeof(void*), "16 threading slots");
static_assert(sizeof(dr_ugc_api_t) == 9 * sizeof(void*), "9 user content slots");
static_assert(offsetof(dr_api_t, achievements) == 37 * sizeof(void*), "sub-tables follow the 37 root slots");

// The services table every engine service is called through. Points at the engine's one
// root record once start-up has filled it; the program's Init copies it from its descriptor.
extern dr_api_t* dr;
