// Reading a large list answer: raw JSON parsing is the floor; the records' lenient reading and
// the client's envelope should stay a small factor above it.
#include <benchmark/benchmark.h>

#include "models/models.h"

namespace {

// Builds a body shaped like a paged list answer: count patient objects under "data" plus a "meta"
// object with last_page 9. When i % 5 == 0 (i = 0, 5, 10 and so on), age is the string "41"
// instead of a number, so the record reading also meets numeric fields sent as text.
QByteArray patientsAnswer(int count) {
    zuvo::json::Array data;
    for (int i = 0; i < count; ++i) {
        data.push_back(zuvo::json::Object{
            {"id", i},
            {"relation", i % 3 ? "child" : "self"},
            {"name", "مريض تجريبي"},
            {"gender", i % 2 ? "male" : "female"},
            {"age", i % 5 ? zuvo::json::Value(30 + i % 40) : zuvo::json::Value("41")},
            {"birth_date", "1990-05-01"}});
    }
    return zuvo::json::serialize(zuvo::json::Object{{"data", data}, {"meta", {{"last_page", 9}}}});
}

// Times parsing alone. The body is built once, outside the timed loop. Items are iterations times
// records, so the per-record rate compares directly with parseIntoRecords.
void rawParse(benchmark::State& state) {
    const QByteArray body = patientsAnswer(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zuvo::json::parse(body));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Times parse, page reading and a summary() of each record. DoNotOptimize keeps the summary calls
// from being dropped.
void parseIntoRecords(benchmark::State& state) {
    const QByteArray body = patientsAnswer(int(state.range(0)));
    for (auto _ : state) {
        const auto value = zuvo::json::parse(body);
        auto page = zuvo::Paged<zuvo::Patient>::fromJson(
            value->as_object(),
            [](const zuvo::json::Object& o) { return zuvo::Patient::fromJson(o); });
        for (const auto& p : page.data) {
            benchmark::DoNotOptimize(p.summary());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(rawParse)->Arg(5000);
BENCHMARK(parseIntoRecords)->Arg(5000);
BENCHMARK_MAIN();
