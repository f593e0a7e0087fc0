#include "game/saves/profile_loader.h"
