/*
 * Parses line-based text into governorates, each holding cities with their districts, and builds
 * the table once, on the first call to egyptLocationTable, keeping it in a function-local static.
 * Blank lines and lines starting with '#' are skipped, a line starting with '=' opens a
 * governorate, and a line such as "city: d1 | d2" adds a city to the latest governorate. Every
 * name is a string_view into the parsed text, so that text must outlive the table.
 */
#pragma once

// The built-in catalogue of Egypt's governorates, cities and districts, parsed once from the text
// in data/egypt_locations.txt. Plain C++ so that the local platform server serves the same names.

#include <string_view>
#include <vector>

#include "egypt_locations_text.h"

namespace zuvo::data {

struct CityRow {
    std::string_view name;
    std::vector<std::string_view> districts;
};

struct GovernorateRow {
    std::string_view name;
    std::vector<CityRow> cities;
};

inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

inline std::vector<GovernorateRow> parseLocationTable(std::string_view text) {
    std::vector<GovernorateRow> table;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        // When no newline is left, the whole remainder is dropped, so this last line ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '=') {
            table.push_back({trimmed(line.substr(1)), {}});
            continue;
        }
        const size_t colon = line.find(':');
        // A city line that comes before any governorate, or that has no colon, is ignored.
        if (table.empty() || colon == std::string_view::npos) {
            continue;
        }
        CityRow city{trimmed(line.substr(0, colon)), {}};
        std::string_view rest = line.substr(colon + 1);
        while (!rest.empty()) {
            const size_t bar = rest.find('|');
            const std::string_view district = trimmed(rest.substr(0, bar));
            // Empty pieces are skipped, so "a | | b" yields two districts and a trailing bar adds
            // nothing.
            if (!district.empty()) {
                city.districts.push_back(district);
            }
            rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
        }
        table.back().cities.push_back(std::move(city));
    }
    return table;
}

inline const std::vector<GovernorateRow>& egyptLocationTable() {
    static const std::vector<GovernorateRow> table = parseLocationTable(kEgyptLocationsText);
    return table;
}

}  // namespace zuvo::data
