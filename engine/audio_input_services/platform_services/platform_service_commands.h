// The string commands of the platform services: "GameCenter" (achievements and leaderboards)
// and the local-notification commands, which end by offering the command to every module.
#pragma once

// Answers "GameCenter" commands with the feature GAME_CENTER and an achievements or
// leaderboards implementation; null otherwise.
const char* DRI_HandleGameCenterCommand(const char* command, const char* parameter);
// "SetLocalNotification" and "RemoveAllLocalNotifications" on the notification
// implementation, then the extension modules' answer (null when none answers).
const char* DRI_HandleNotificationCommand(const char* command, const char* parameter);
