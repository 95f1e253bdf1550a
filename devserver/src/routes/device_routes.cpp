#include "crypto.h"
#include "routes.h"
#include "validate.h"

namespace zuvo::devserver {

namespace {

void unregisterDevice(Call& call) {
    FormCheck check(call);
    const std::string token = check.required("token", 4096);
    check.done();
    auto& db = call.app.db;
    db.write([&] {
        db.run("DELETE FROM devices WHERE user_id = ? AND token_hash = ?", call.userId(),
               crypto::digest(token));
    });
    // Unknown tokens are not an error: the device is unregistered either way.
    call.message(200, "تم إلغاء تسجيل الجهاز.");
}

}  // namespace

void addDeviceRoutes(Api& api) {
    api.del("/devices", Access::Signed, unregisterDevice);
}

}  // namespace zuvo::devserver
