/*
 * Serves the governorate-to-cities table on the public GET /regions route, as a JSON object keyed
 * by governorate name.
 */
#include "regions_data.h"
#include "routes.h"

namespace zuvo::devserver {

namespace {

void regions(Call& call) {
    json::object table;
    for (const auto& governorate : egyptRegions()) {
        json::array cities;
        for (auto city : governorate.cities) {
            cities.emplace_back(city);
        }
        // A repeated governorate name would replace the earlier city list.
        table[governorate.name] = std::move(cities);
    }
    call.send(200, json::object{{"data", std::move(table)}});
}

}  // namespace

void addRegionsRoutes(Api& api) {
    api.get("/regions", Access::Public, regions);
}

}  // namespace zuvo::devserver
