// The profile manager's slots as the framework sees them.
#include "framework/screens/profile_services.h"

ProfileServices& GetProfileServices() {
    static ProfileServices services{};
    return services;
}
