#include "game/saves/profile_manager.h"

ProfileManager& ProfileManager::Instance() {
    static ProfileManager manager;
    return manager;
}
