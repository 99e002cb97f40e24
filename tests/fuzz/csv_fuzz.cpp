// What csvString writes for any records: a plain RFC 4180 reader gets back every
// field, in order, whatever quotes, commas and line breaks the names hold.
#include "fuzz_check.h"
#include "fuzz_input.h"

#include "core/simple_focus_monitor.h"
#include "platform/icu/icu_date_formatting.h"
#include "platform/icu/icu_text_comparison.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

using namespace kestrelbay;

namespace {

// Never runs: the store is filled directly.
class NoSource final : public ActivationSource {};

class FixedClock final : public Clock {
  public:
    double now() const override { return 0; }
};

using Row = std::vector<std::string>;

// Quoted fields may hold anything; a doubled quote inside stands for one.
// Nothing when the text is not well-formed CSV.
std::optional<std::vector<Row>> readCsv(std::string_view text) {
    std::vector<Row> rows;
    Row row;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.push_back(text[i++]);
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\n') {
                if (text[i] == '"')
                    return std::nullopt;
                field.push_back(text[i++]);
            }
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\n')
            return std::nullopt;
        row.push_back(std::move(field));
        field.clear();
        if (i < text.size() && text[i] == '\n') {
            rows.push_back(std::move(row));
            row.clear();
        }
        ++i;
    }
    if (!row.empty())
        rows.push_back(std::move(row));
    return rows;
}

struct Record {
    double timestamp;
    std::string name;
    std::string id;
    bool quick;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made once: an ICU formatter takes far longer to make than an input takes to run.
    static NoSource source;
    static FixedClock clock;
    static IcuDateFormatting dates("en_US", "UTC");
    static const IcuTextComparison text;
    static std::ostringstream log;
    static const auto monitor = SimpleFocusMonitor::create(source, clock, dates, text, log);
    static const auto formatter = dates.create(DateStyle::Short, DateStyle::Medium);
    static std::unordered_map<double, std::string> expectedTimes;
    monitor->records.clear();

    fuzz::FuzzInput input(data, size);
    std::vector<Record> records;
    while (!input.empty() && records.size() < 64) {
        Record record;
        const auto flags = input.take<std::uint8_t>();
        record.quick = flags & 1;
        // Nearby seconds, as a clock gives; the first record may have any double
        // at all (only one: ICU takes long over times far from now).
        record.timestamp =
            flags & 2 && records.empty() ? input.take<double>() : 1.7e9 + input.take<std::uint16_t>() / 8.0;
        record.name = std::string(input.takeText(input.take<std::uint8_t>()));
        record.id = std::string(input.takeText(input.take<std::uint8_t>()));
        monitor->records.push_front(FocusRecord{record.timestamp, record.name, record.id, record.quick});
        records.push_back(std::move(record));
    }

    const std::string csv = monitor->csvString();
    const std::optional<std::vector<Row>> rows = readCsv(csv);
    FUZZ_CHECK(rows.has_value());
    FUZZ_CHECK(rows->size() == records.size() + 1);
    FUZZ_CHECK(rows->front() == (Row{"Timestamp", "App Name", "Bundle ID", "Quick Switch"}));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Row& row = (*rows)[i + 1];
        const Record& record = records[i]; // oldest first, as written
        FUZZ_CHECK(row.size() == 4);
        FUZZ_CHECK(row[1] == record.name);
        FUZZ_CHECK(row[2] == record.id);
        FUZZ_CHECK(row[3] == (record.quick ? "true" : "false"));
        // Within a second the text is the same; the store formats whole seconds.
        if (std::isfinite(record.timestamp) && std::fabs(record.timestamp) < 1e15) {
            const double second = std::floor(record.timestamp);
            auto known = expectedTimes.find(second);
            if (known == expectedTimes.end())
                known = expectedTimes.emplace(second, formatter->format(second)).first;
            FUZZ_CHECK(row[0] == known->second);
        }
    }
    return 0;
}
