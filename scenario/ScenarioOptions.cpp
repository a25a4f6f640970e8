/*
 * Keeps one table of the scenario options, built by expanding the VARNELLO_SCENARIO_OPTIONS list,
 * that links each property of CMelvarsScenario to its column, kind, database type and defaults.
 * Each entry carries three lambdas: one reads the property as a Variant, one sets the property's
 * new value, and one sets it from a stored value. Values read from a row or set by column name are
 * first checked by OptionMisfit, and only a value that fits is handed to Put, whose conversion
 * assumes it fits. ScenarioOptionValues goes the other way, turning the properties into column and
 * value pairs to store.
 */
#include "scenario/ScenarioOptions.h"

#include "db/Dao.h"

#include <cmath>
#include <iterator>

using dao::Variant;

namespace {

// Boolean counts as a whole number, so it is read through RawInt.
bool isWhole(const Variant& v) noexcept {
    switch (v.Type()) {
    case dao::vbInteger: case dao::vbLong: case dao::vbByte: case dao::vbLongLong: case dao::vbBoolean:
        return true;
    default:
        return false;
    }
}

bool isReal(const Variant& v) noexcept {
    switch (v.Type()) {
    // Date and Currency values count as real numbers and are read through RawDouble.
    case dao::vbSingle: case dao::vbDouble: case dao::vbCurrency: case dao::vbDecimal: case dao::vbDate:
        return true;
    default:
        return false;
    }
}

bool isBlank(const Variant& v) noexcept { return v.IsNull() || v.IsEmpty(); }

// A whole number a 16-bit Integer holds.
bool fitsInteger(const Variant& v) noexcept {
    // 32767 fits and 40000 does not.
    if (isWhole(v)) return v.RawInt() >= -32768 && v.RawInt() <= 32767;
    if (isReal(v)) {
        const double d = v.RawDouble();
        // 3.0 fits, but 3.5, NaN, infinity and 40000.0 do not. A blank value never fits.
        return std::isfinite(d) && d == std::trunc(d) && d >= -32768.0 && d <= 32767.0;
    }
    return false;
}

// Any whole number fits; a real number must be finite.
bool fitsDouble(const Variant& v) noexcept { return isWhole(v) || (isReal(v) && std::isfinite(v.RawDouble())); }

// The value as a number of the property's type; the caller has made sure
// that it fits.
template <OptionKind K>
PropertyType<K> fromStored(const Variant& v) {
    if constexpr (K == OptionKind::Text) {
        if (isBlank(v)) return {};
        // A value of another type is turned into text.
        return v.IsString() ? v.RawString() : v.ToString();
    } else if constexpr (K == OptionKind::Boolean) {
        if (isBlank(v)) return false;
        // Any nonzero number is True.
        return isWhole(v) ? v.RawInt() != 0 : v.RawDouble() != 0.0;
    } else if constexpr (K == OptionKind::Integer) {
        // The Integer path has no blank case, because OptionMisfit refuses Null for an Integer
        // option. Truncating the double loses nothing, because fitsInteger has already required a
        // whole number.
        return static_cast<std::int16_t>(isWhole(v) ? v.RawInt() : static_cast<long long>(v.RawDouble()));
    } else if constexpr (K == OptionKind::Double) {
        // A Null mean to test against is one never entered: 0, as the runner expects.
        if (isBlank(v)) return 0.0;
        return isWhole(v) ? static_cast<double>(v.RawInt()) : v.RawDouble();
    } else {
        // A Variant option keeps the stored value as it is, Null included.
        return v;
    }
}

// Called with T set explicitly, this converts each option's New expression to the property's type
// before the setter gets it.
template <class T>
T newValue(T value) {
    return value;
}

// The value as a message names it: a number as the database layer writes it,
// text in quotes, bytes that are no text in the blob notation of SQL.
std::string shown(const Variant& v) {
    // Null and Empty both show as Null.
    if (isBlank(v)) return "Null";
    if (!v.IsString() && !v.IsBytes()) return v.ToString();
    const std::string& t = v.RawString();
    bool printable = true;
    // Any control byte, or 0x7f, switches to hex; bytes of 0x80 and above count as printable, so
    // UTF-8 text stays text.
    for (unsigned char c : t) printable = printable && c >= 0x20 && c != 0x7f;
    if (printable) {
        if (t.size() <= 60) return "'" + t + "'";
        std::size_t cut = 60;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut; // whole characters only
        return "'" + t.substr(0, cut) + "...'";
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "X'";
    // At most 16 bytes are shown, each as two hex digits with the high half first, and "..." marks
    // the rest.
    for (std::size_t i = 0; i < t.size() && i < 16; ++i) {
        const auto c = static_cast<unsigned char>(t[i]);
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    if (t.size() > 16) out += "...";
    return out + "'";
}

// NoRule stands for an option with neither a validation rule nor its text; Rule passes both.
#define NoRule nullptr, nullptr
#define Rule(rule, text) rule, text
// Expands one list entry into a ScenarioOption whose three lambdas read the property, set its New
// value, and set it from a stored Variant through fromStored.
#define VARNELLO_DESCRIBE_OPTION(Property, Kind, New, Column, Type, Size, Default, ValidationRule, Description,  \
                                 Reader)                                                                          \
    ScenarioOption{#Property,                                                                                     \
                   Column,                                                                                        \
                   OptionKind::Kind,                                                                              \
                   dao::db##Type,                                                                                 \
                   Size,                                                                                          \
                   Default,                                                                                       \
                   ValidationRule,                                                                                \
                   Description,                                                                                   \
                   OptionReader::Reader,                                                                          \
                   [](const CMelvarsScenario& s) { return Variant(s.Property()); },                               \
                   [](CMelvarsScenario& s) { s.Set##Property(newValue<PropertyType<OptionKind::Kind>>(New)); },   \
                   [](CMelvarsScenario& s, const Variant& v) { s.Set##Property(fromStored<OptionKind::Kind>(v)); }},

// The table follows the list's order, which is the order in which the options are read and stored.
const ScenarioOption kOptions[] = {VARNELLO_SCENARIO_OPTIONS(VARNELLO_DESCRIBE_OPTION)};

#undef VARNELLO_DESCRIBE_OPTION
#undef Rule
#undef NoRule

} // namespace

std::span<const ScenarioOption> ScenarioOptions() noexcept { return kOptions; }

// Returns the first option whose column matches under dao::NamesEqual, or nullptr.
const ScenarioOption* FindScenarioOption(std::string_view column) noexcept {
    for (const ScenarioOption& o : kOptions)
        if (dao::NamesEqual(o.Column, column)) return &o;
    return nullptr;
}

// An empty result means the value fits; otherwise the result says what the option takes. Text
// takes any value, and Boolean and Double take blank, but Integer does not.
std::string OptionMisfit(const ScenarioOption& o, const Variant& v) {
    constexpr const char* kWhole = "a whole number from -32768 to 32767";
    switch (o.Kind) {
    case OptionKind::Text:
        return {};
    case OptionKind::Boolean:
        if (isBlank(v) || isWhole(v) || isReal(v)) return {};
        return "a number (0 for False, any other for True)";
    case OptionKind::Integer:
        if (fitsInteger(v)) return {};
        return kWhole;
    case OptionKind::Double:
        if (isBlank(v) || fitsDouble(v)) return {};
        return "a finite number";
    case OptionKind::Variant:
        // A Variant option on an Integer column is held to the Integer range, and any other
        // Variant option to a finite number.
        if (o.ColumnType == dao::dbInteger) {
            if (isBlank(v) || fitsInteger(v)) return {};
            return std::string("Null or ") + kWhole;
        }
        if (isBlank(v) || fitsDouble(v)) return {};
        return "Null or a finite number";
    }
    return {};
}

std::string OptionMisfitMessage(const ScenarioOption& o, const Variant& v, long scenarioId) {
    std::string where = std::string("column ") + o.Column;
    // Scenario 0 leaves out the scenario, as in "The value 'abc' in column X does not fit its
    // option, which takes a finite number."
    if (scenarioId != 0) where += " of scenario " + std::to_string(scenarioId);
    return "The value " + shown(v) + " in " + where + " does not fit its option, which takes " + OptionMisfit(o, v) +
           ".";
}

bool SetScenarioOption(CMelvarsScenario& s, const std::string& column, const Variant& value) {
    const ScenarioOption* o = FindScenarioOption(column);
    // An unknown column gives false and changes nothing.
    if (!o) return false;
    if (!OptionMisfit(*o, value).empty())
        throw dao::DaoError(dao::err::TypeMismatch, OptionMisfitMessage(*o, value, 0));
    o->Put(s, value);
    return true;
}

std::string ReadScenarioOptions(dao::Recordset& row, CMelvarsScenario& s, long scenarioId,
                                OptionReader reader) {
    for (const ScenarioOption& o : kOptions) {
        // A Run reader skips every option not marked Run.
        if (reader == OptionReader::Run && o.Reader != OptionReader::Run) continue;
        const Variant v = row.Fields(o.Column)->Value();
        // Reading stops at the first misfit, and the options before it have already been set. An
        // empty return means every option was read.
        if (!OptionMisfit(o, v).empty()) return OptionMisfitMessage(o, v, scenarioId);
        o.Put(s, v);
    }
    return {};
}

std::optional<std::string> ReadScenarioOptionsRow(dao::Database& db, const std::string& optionsTable,
                                                  long scenarioId, CMelvarsScenario& s, OptionReader reader) {
    const std::string sql = "SELECT * FROM " + dao::JetSqlTranslator::BracketName(optionsTable) +
                            " WHERE Scenario_ID = " + std::to_string(scenarioId);
    // A snapshot of the scenario's row is opened, and only its first record is read.
    dao::RecordsetPtr row = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    std::optional<std::string> misfit;
    // No row gives nullopt, while a row that was read without a misfit gives an empty string.
    if (!row->EOF_()) misfit = ReadScenarioOptions(*row, s, scenarioId, reader);
    row->Close();
    return misfit;
}

ScenarioColumnValues ScenarioOptionValues(const CMelvarsScenario& s) {
    ScenarioColumnValues values;
    // There is one pair per option, in table order.
    values.reserve(std::size(kOptions));
    for (const ScenarioOption& o : kOptions) {
        Variant v = o.Get(s);
        // A never-set Variant is stored as Null, and so is an empty text: the
        // text columns refuse the empty text.
        if (v.IsEmpty() || (v.IsString() && v.RawString().empty())) v = Variant::Null();
        values.emplace_back(o.Column, std::move(v));
    }
    return values;
}

void SetNewScenarioOptions(CMelvarsScenario& s) {
    // Each option's property is set to its New value.
    for (const ScenarioOption& o : kOptions) o.SetNew(s);
}
