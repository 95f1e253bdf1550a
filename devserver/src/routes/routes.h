#pragma once

#include "api.h"

// One function per domain; server.cpp calls each once. A new domain adds its file and a line
// there.
namespace zuvo::devserver {

void addAuthRoutes(Api& api);
void addDeviceRoutes(Api& api);
void addRegistrationRoutes(Api& api);
void addRegionsRoutes(Api& api);
void addAttachmentRoutes(Api& api);
void addOrderRoutes(Api& api);
// Only with --enable-faults; api has the "/__dev" prefix.
void addDevRoutes(Api& api);

}  // namespace zuvo::devserver
