// Engine events: the fixed 64-byte record that carries input, focus, screen changes and the
// results of platform services to the program, with one payload layout per event type.
#pragma once

#include <cstddef>
#include <cstdint>

struct dr_api_t;
struct dr_parameters_t;

// One leaderboard score, as submitted and as delivered in score events.
struct dr_leaderboard_score_t {
    char score_id[64];      // set by the implementation
    char player_name[64];
    int32_t points;
    int32_t rank;           // 1 = first; set on delivery
    uint8_t data[188];      // extra bytes
    int32_t data_size;      // 0..188
    int32_t time;           // seconds since the epoch; 0 when absent
};

enum dr_event_type_t {
    DR_EVENT_CHARACTER = 1,            // a character was typed
    DR_EVENT_POINTER_MOVE = 2,
    DR_EVENT_MOUSE_WHEEL = 4,
    DR_EVENT_POINTER_UP = 5,
    DR_EVENT_POINTER_DOWN = 6,
    DR_EVENT_CONSOLE_COMMAND = 7,      // a developer console line
    DR_EVENT_KEY_DOWN = 8,
    DR_EVENT_KEY_UP = 9,
    DR_EVENT_FOCUS = 10,               // the application lost or regained focus
    DR_EVENT_REINITIALIZE = 11,        // before and after a screen reinitialisation
    DR_EVENT_SCREEN_SIZE = 12,         // the size after a reinitialisation
    DR_EVENT_LOW_MEMORY = 14,
    DR_EVENT_RENDER_TARGET_RESTORED = 15,  // a render target got its texture back after a renderer start
    DR_EVENT_PARAMETERS_CHECK = 16,    // the program may adjust its run parameters
    DR_EVENT_PLAYER_LOGIN = 17,
    DR_EVENT_BLOCK_18 = 18,            // carries one heap block
    DR_EVENT_LEADERBOARD_SCORES = 19,
    DR_EVENT_BLOCK_20 = 20,            // carries one heap block
    DR_EVENT_FILE_DROPPED = 21,        // a file was dropped onto the window
    DR_EVENT_SHARE_RESULT = 36,
    DR_EVENT_SOCIAL_LOGIN = 37,
    DR_EVENT_SOCIAL_FRIENDS = 38,
    DR_EVENT_CLOUD_CHANGED = 41,
    DR_EVENT_UGC_UPLOADED = 42,        // a user-content upload ended
    DR_EVENT_ACCOUNT = 43,             // a user signed in or out on a controller
    DR_EVENT_BLOCK_44 = 44,            // carries one heap block
    DR_EVENT_NOTIFICATION = 63,        // a named notification such as "SUSPENDED"
};

// Every payload record starts with the type field, so each one lies over the whole event
// and its fields sit at the same byte offsets in every record that shares a prefix.
// Heap blocks and texts an event carries belong to it once posted; the event pump frees
// them after the program's HandleEvent returned.

struct dr_character_event_t {      // type 1
    int32_t type;
    uint8_t character;
};

struct dr_pointer_event_t {        // types 2, 4, 5 and 6
    int32_t type;
    int8_t pointer_index;          // 0 to 15; indexes of 10 or more are dropped
    int32_t x;                     // program coordinates
    int32_t y;
    int16_t button_key;            // 510 primary, 511 secondary (types 5 and 6)
    int16_t wheel_delta;           // 120 per notch (type 4)
    int32_t previous_x;            // filled by the input filter (types 2, 5 and 6)
    int32_t previous_y;
};

struct dr_console_command_event_t {  // type 7
    int32_t type;
    const char* command;           // valid only during the call
};

struct dr_key_event_t {            // types 8 and 9
    int32_t type;
    int32_t key;                   // 1 to 2047
    uint8_t changed;               // set by the input filter when the key changed state
};

struct dr_focus_event_t {          // type 10
    int32_t type;
    uint8_t inactive;              // 1 when the application becomes inactive
};

struct dr_reinitialize_event_t {   // type 11
    int32_t type;
    uint8_t phase;                 // 0 before the change, 1 after it
    uint8_t full;                  // after only: window and renderer were re-created
};

struct dr_screen_size_event_t {    // type 12
    int32_t type;
    int16_t width;
    int16_t height;
};

struct dr_bitmap_t;

struct dr_render_target_event_t {  // type 15
    int32_t type;
    dr_bitmap_t* bitmap;           // the render target; its contents are lost and can be drawn again
};

struct dr_parameters_check_event_t {  // type 16
    int32_t type;
    dr_api_t* api;
    dr_parameters_t* parameters;   // the descriptor's parameters; the program may change them
};

struct dr_player_login_event_t {   // type 17
    int32_t type;
    uint8_t logged_in;
    const char* player_id;         // owned by the platform layer
};

struct dr_account_event_t {       // type 43
    int32_t type;
    int32_t controller;            // the controller the user is bound to
    uint8_t signed_in;             // 1 signed in, 0 signed out
    uint8_t primary_user;          // 1 for the primary user
};

struct dr_block_event_t {          // types 18, 20 and 44
    int32_t type;
    void* block;                   // heap block, freed by the pump
};

struct dr_file_dropped_event_t {   // type 21
    int32_t type;
    char* path;                    // heap text: the dropped file's path
    int32_t x;                     // program coordinates of the drop
    int32_t y;
};

struct dr_leaderboard_scores_event_t {  // type 19
    int32_t type;
    uint8_t result;                // 1 scores, 0 error
    char* error;                   // heap text: the error reason
    char* category;                // heap text: the category identifier
    int32_t category_score_count;
    int32_t filter;                // 0 global, 1 friends
    int32_t first_rank;
    int32_t score_count;           // records delivered
    dr_leaderboard_score_t* scores;  // heap block, or null
};

struct dr_share_result_event_t {   // type 36
    int32_t type;
    char* request_id;              // heap text; empty when the request had none
    char* result;                  // heap text: "POST_OK" or "POST_CANCELLED"
    void* block;                   // heap block, or null
};

// A user of the social service as events carry it.
struct dr_social_user_t {
    char* id;                      // heap text
    char* name;                    // heap text
    int32_t value;
};

struct dr_social_login_event_t {   // type 37
    int32_t type;
    uint8_t logged_in;
    void* block;                   // heap block, or null
    dr_social_user_t* user;        // heap record, or null
};

struct dr_social_friends_event_t { // type 38
    int32_t type;
    dr_social_user_t* friends;     // heap array
    int32_t count;
};

struct dr_ugc_upload_event_t {     // type 42
    int32_t type;
    int32_t result;                // 0 success, 1 failure
    void* handle;                  // what DR_UGC_PublishItem returned for the upload
};

struct dr_notification_event_t {   // type 63
    int32_t type;
    const char* key;               // constant text
    const char* value;             // or null
};

struct dr_event_t {
    union {
        int32_t type;              // a dr_event_type_t value
        dr_character_event_t character;
        dr_pointer_event_t pointer;
        dr_console_command_event_t console_command;
        dr_key_event_t key;
        dr_focus_event_t focus;
        dr_reinitialize_event_t reinitialize;
        dr_screen_size_event_t screen_size;
        dr_render_target_event_t render_target;
        dr_parameters_check_event_t parameters_check;
        dr_player_login_event_t player_login;
        dr_account_event_t account;
        dr_block_event_t block;
        dr_file_dropped_event_t file_dropped;
        dr_leaderboard_scores_event_t leaderboard_scores;
        dr_share_result_event_t share_result;
        dr_social_login_event_t social_login;
        dr_social_friends_event_t social_friends;
        dr_notification_event_t notification;
        dr_ugc_upload_event_t ugc_upload;
        uint8_t bytes[64];
    };
};

static_assert(sizeof(dr_event_t) == 64, "dr_event_t is 64 bytes");
static_assert(sizeof(dr_social_user_t) == 24 || sizeof(void*) != 8, "social user entries are 24 bytes");
static_assert(sizeof(void*) != 8 || (offsetof(dr_leaderboard_scores_event_t, error) == 8 &&
                                     offsetof(dr_leaderboard_scores_event_t, category) == 16 &&
                                     offsetof(dr_leaderboard_scores_event_t, category_score_count) == 24 &&
                                     offsetof(dr_leaderboard_scores_event_t, score_count) == 36 &&
                                     offsetof(dr_leaderboard_scores_event_t, scores) == 40),
              "score event layout");
static_assert(sizeof(void*) != 8 || (offsetof(dr_social_login_event_t, user) == 16 &&
                                     offsetof(dr_social_friends_event_t, friends) == 8 &&
                                     offsetof(dr_social_friends_event_t, count) == 16),
              "social event layout");
