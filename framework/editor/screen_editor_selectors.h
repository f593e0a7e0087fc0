// The editor selectors in one include: the value selector (one text out of a list the caller
// gives), the tag selector (edits a tag set in place), the command-word selector (sets a
// command's word and parameters in place), the token selector (some tokens out of a list) and
// the key-value picker (one value of a store). Each sends its choice to a receiving screen as a
// screen message under the caller's reply key.
#pragma once

#include "framework/editor/screen_editor_command_word_selector.h"
#include "framework/editor/screen_editor_tag_selector.h"
#include "framework/editor/screen_editor_token_selector.h"
#include "framework/editor/screen_editor_value_selector.h"
#include "framework/editor/screen_key_value_picker.h"
