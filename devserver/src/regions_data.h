#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace zuvo::devserver {

struct Governorate {
    std::string_view name;
    std::vector<std::string_view> cities;
};

// Egypt's 27 governorates with their cities, Cairo and Giza first.
const std::vector<Governorate>& egyptRegions();

bool isGovernorate(std::string_view name);

}  // namespace zuvo::devserver
