#include "game/saves/profile_saver.h"

ProfileSaver::~ProfileSaver() = default;
