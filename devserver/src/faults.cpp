/*
 * Keeps fault rules in a list behind one mutex, so request threads can add, list, clear and
 * consume them concurrently. take returns the first rule, in insertion order, whose method, path
 * and phase all match.
 */
#include "faults.h"

namespace zuvo::devserver {

void Faults::add(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void Faults::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<Fault> Faults::list() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

std::optional<Fault> Faults::take(const std::string& method, const std::string& path,
                                  bool afterRoute) {
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if ((it->method == "*" || it->method == method) && it->path == path &&
            it->afterRoute == afterRoute) {
            Fault hit = *it;
            // A rule whose times is 0 or below is never erased here and stays until clear.
            if (it->times > 0 && --it->times == 0) {
                faults_.erase(it);
            }
            return hit;
        }
    }
    return std::nullopt;
}

}  // namespace zuvo::devserver
