#pragma once

#include <chrono>

class QNetworkReply;

namespace zuvo {

// Aborts the reply when the network goes quiet: until the first byte moves the connect time-out
// applies; from then on the receive time-out, restarted whenever data moves either way, so a long
// upload is never cut off. An aborted reply finishes without a status.
void armTimeouts(QNetworkReply* reply, std::chrono::milliseconds connect,
                 std::chrono::milliseconds receive);

}  // namespace zuvo
