#include "regions_data.h"

#include <algorithm>

#include "egypt_locations_table.h"

namespace zuvo::devserver {

// The same catalogue the application has built in, so the served names and the built-in ones agree.
const std::vector<Governorate>& egyptRegions() {
    static const std::vector<Governorate> regions = [] {
        std::vector<Governorate> out;
        for (const auto& g : data::egyptLocationTable()) {
            Governorate row{g.name, {}};
            for (const auto& c : g.cities) {
                row.cities.push_back(c.name);
            }
            out.push_back(std::move(row));
        }
        return out;
    }();
    return regions;
}

bool isGovernorate(std::string_view name) {
    const auto& regions = egyptRegions();
    return std::any_of(regions.begin(), regions.end(),
                       [&](const Governorate& g) { return g.name == name; });
}

}  // namespace zuvo::devserver
