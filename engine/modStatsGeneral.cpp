/*
 * Builds the columns of analysis output tables, writes each row's lead values into them, and
 * supplies helpers the analyses share: option letters, width rounding, common column types, file
 * and table tests, temporary names, tie ranking, variance and a kept transaction. The column
 * builders pass one ordinal counter through AddTableField, so the order of the calls fixes the
 * order of the columns. The writers look columns up by the names CreateLeadFields gave them, so
 * both must get the same n, fields and switches. Both RankWithTies forms feed runs of equal values
 * to TieRanks in ascending order and copy its sums out after each run.
 */
#include "engine/modStatsGeneral.h"

#include "db/Decimal.h"
#include "db/JetSqlTranslator.h"
#include "errors/RunTimeError.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace dao;

void AddTableField(const TableDefPtr& td, const std::string& name, int type, std::int16_t& counter, long size) {
    auto f = td->CreateField(name, type);
    f->SetOrdinalPosition(counter);
    ++counter;
    if (size != 0) f->SetSize(size);
    // A text column takes every text a source holds, the empty one too: a
    // blank group value is a group of its own where blanks are not ignored.
    if (type == dbText || type == dbMemo) f->SetAllowZeroLength(true);
    // The test comes after the field is built and counter has advanced, so a duplicate name throws
    // with counter already moved and the definition still holding only the first column.
    if (td->Fields().Find(name))
        throw RunTimeError(3191, "The output table cannot hold two columns named \"" + name +
                                     "\": rename the source field or choose other options.");
    td->Fields().Append(f);
}

std::string BracketName(const std::string& name) { return JetSqlTranslator::BracketName(name); }

bool SwitchOn(const std::string& switches, std::size_t i) {
    return i < switches.size() && std::toupper(static_cast<unsigned char>(switches[i])) == 'Y';
}

double RoundUpToTwoDigits(double width) {
    // NaN fails width > 0, so it comes back as given, as do zero, negatives and infinities.
    if (!(width > 0) || !std::isfinite(width)) return width;
    // d.dddddddddddddde±E: the first two digits times 10^(E − 1), plus one
    // unit of the second digit when any later digit is not 0.
    char buf[64];
    // Precision 14 gives 15 significant digits: 0.0345 becomes "3.45000000000000e-02".
    auto res = std::to_chars(buf, buf + sizeof buf, width, std::chars_format::scientific, 14);
    const char* end = res.ptr;
    const char* e = std::find(static_cast<const char*>(buf), end, 'e');
    int exp10 = 0;
    // from_chars takes a leading '-' but not '+', so a '+' after the 'e' is stepped over.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, exp10);
    // For 0.0345, whole = 34, and the later '5' raises it to 35, so the text is "35e-3", giving
    // 0.035. For 9.95, whole = 99 + 1 = 100 and "100e-1" gives 10. For 0.5, whole = 50 with no
    // later digit, so the result is 0.5.
    long whole = (buf[0] - '0') * 10 + (buf[2] - '0');
    if (std::any_of(static_cast<const char*>(buf) + 3, e, [](char c) { return c != '0'; })) whole += 1;
    // The decimal text read back gives the double nearest to whole · 10^(E − 1).
    const std::string text = std::to_string(whole) + "e" + std::to_string(exp10 - 1);
    // (strtod, which also gives the values below the normal range).
    return std::strtod(text.c_str(), nullptr);
}

std::string PairColumnName(const std::string& field, int which) {
    return LeftChars(field, 62) + (which == 1 ? "-1" : "-2");
}

// Columns come in a fixed order: the n group fields, DataField, the further field, the two pair
// columns, the count, Observations, then the missing count. Because counter starts at 0 here, the
// return value is the number of columns added.
std::int16_t CreateLeadFields(const TableDefPtr& td, std::int16_t n, const FieldList& fields,
                              const std::vector<long>& types, const std::vector<long>& sizes, bool withDataField,
                              std::int16_t furtherField, std::int16_t pairField, bool withObservations,
                              const std::string& countColumn, const std::string& missingColumn) {
    std::int16_t counter = 0;
    // A position beyond the end of types or sizes counts as 0; a size of 0 leaves the column at
    // its default size.
    auto at = [](const std::vector<long>& v, int i) { return i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : 0L; };
    auto copyOf = [&](const std::string& name, int i) {
        AddTableField(td, name, static_cast<std::int16_t>(at(types, i)), counter, at(sizes, i));
    };
    // fields, types and sizes are read from position 1, so position 0 is not used here.
    for (int i = 1; i <= n; ++i) copyOf(fields[static_cast<std::size_t>(i)], i);
    if (withDataField) AddTableField(td, "DataField", dbText, counter, 64);
    if (furtherField > 0) copyOf(fields[static_cast<std::size_t>(furtherField)], furtherField);
    if (pairField > 0) {
        const std::string& f = fields[static_cast<std::size_t>(pairField)];
        // Both pair columns take the pair field's own type and size.
        copyOf(PairColumnName(f, 1), pairField);
        copyOf(PairColumnName(f, 2), pairField);
    }
    if (!countColumn.empty()) AddTableField(td, countColumn, dbDouble, counter, 0);
    if (withObservations) AddTableField(td, "Observations", dbDouble, counter, 0);
    if (!missingColumn.empty()) AddTableField(td, missingColumn, dbLong, counter, 0);
    return counter;
}

namespace {

// What a column of this type holds, for the message of a value it cannot take.
std::string typeRange(const Field& f) {
    switch (f.Type()) {
    case dbByte: return "Byte, 0 to 255";
    case dbInteger: return "Integer, -32768 to 32767";
    case dbLong: return "Long, -2147483648 to 2147483647";
    case dbSingle: return "Single";
    case dbCurrency: return "Currency";
    case dbText: return "Text of " + std::to_string(f.Size()) + " characters";
    case dbDate: return "Date";
    case dbBoolean: return "Yes/No";
    default: return "type " + std::to_string(f.Type());
    }
}

// Copies a value read from the source field `field` into its column of the
// output row. A value the column cannot take fails the run naming the
// value, the field and the output table.
void copyValue(Recordset& rs, const FieldPtr& f, const std::string& field, const Variant& v) {
    try {
        f->SetValue(v);
    } catch (const DaoError& e) {
        throw RunTimeError(e.Number(), e.Description() + " The value " + ValueText(v) + " of the field " + field +
                                           " does not fit its column in the output table " + rs.Name() + " (" +
                                           typeRange(*f) + ").");
    }
}

// The lead values of a row, each column found by `column(name)`.
template <class Column>
void writeLead(Recordset& rs, Column&& column, std::int16_t n, const FieldList& fields,
               const std::vector<Variant>& groupValues, std::int16_t describedField, const std::string& countColumn,
               const std::string& missingColumn, bool withObservations, double count, long records, long observations,
               std::int16_t pairField, const Variant& pair1, const Variant& pair2) {
    // A Null group value is not written; its column keeps whatever the new row already holds.
    for (int i = 1; i <= n; ++i) {
        const Variant& v = groupValues[static_cast<std::size_t>(i)];
        const std::string& field = fields[static_cast<std::size_t>(i)];
        if (!v.IsNull()) copyValue(rs, column(field), field, v);
    }
    // DataField receives the name of the described field, not one of its values.
    if (describedField >= 1) column("DataField")->SetValue(fields[static_cast<std::size_t>(describedField)]);
    if (pairField >= 1) {
        const std::string& f = fields[static_cast<std::size_t>(pairField)];
        copyValue(rs, column(PairColumnName(f, 1)), f, pair1);
        copyValue(rs, column(PairColumnName(f, 2)), f, pair2);
    }
    if (!countColumn.empty()) column(countColumn)->SetValue(count);
    if (withObservations) column("Observations")->SetValue(static_cast<double>(observations));
    // The missing count is records minus observations: 120 records with 113 observations write 7.
    if (!missingColumn.empty()) column(missingColumn)->SetValue(static_cast<int>(records - observations));
}

} // namespace

void WriteSourceValue(Recordset& rs, const FieldPtr& column, const std::string& field, const Variant& v) {
    copyValue(rs, column, field, v);
}

void WriteLeadFields(Recordset& rs, std::int16_t n, const FieldList& fields, const std::vector<Variant>& groupValues,
                     std::int16_t describedField, const std::string& countColumn, const std::string& missingColumn,
                     bool withObservations, double count, long records, long observations, std::int16_t pairField,
                     const Variant& pair1, const Variant& pair2) {
    // This form finds each column by name on every call; LeadColumns keeps them instead.
    writeLead(rs, [&rs](const std::string& name) { return rs.Fields(name); }, n, fields, groupValues, describedField,
              countColumn, missingColumn, withObservations, count, records, observations, pairField, pair1, pair2);
}

const FieldPtr& LeadColumns::Column(const RecordsetPtr& rs, std::string_view name) {
    // Only the pointer is compared: a different recordset drops every kept column before the
    // search.
    if (m_of != rs) {
        Clear();
        m_of = rs;
    }
    // A row's columns are asked for in the same order row after row: the
    // search starts after the column found last.
    const std::size_t n = m_found.size();
    // The search goes round the kept columns once, starting at m_next. With A, B, C kept and A
    // found last (m_next = 1), asking for B matches at the first step and sets m_next to 2.
    std::size_t i = m_next;
    for (std::size_t k = 0; k < n; ++k, ++i) {
        if (i >= n) i = 0;
        if (m_found[i]->first == name) {
            m_next = i + 1;
            return m_found[i]->second;
        }
    }
    // A name not yet kept is looked up in the recordset and appended. The reference returned stays
    // valid as more are added because each pair is held on the heap.
    m_found.push_back(std::make_unique<std::pair<std::string, dao::FieldPtr>>(std::string(name), rs->Fields(name)));
    // The next search starts past the end, which wraps to the first column.
    m_next = m_found.size();
    return m_found.back()->second;
}

void LeadColumns::Write(const RecordsetPtr& rs, std::int16_t n, const FieldList& fields,
                        const std::vector<Variant>& groupValues, std::int16_t describedField,
                        const std::string& countColumn, const std::string& missingColumn, bool withObservations,
                        double count, long records, long observations, std::int16_t pairField, const Variant& pair1,
                        const Variant& pair2) {
    // The lambda hands on the reference to the kept FieldPtr, so writeLead uses the cached column.
    auto column = [&](const std::string& name) -> const FieldPtr& { return Column(rs, name); };
    writeLead(*rs, column, n, fields, groupValues, describedField, countColumn, missingColumn, withObservations, count,
              records, observations, pairField, pair1, pair2);
}

// The four fit columns are always added and the ten ANOVA columns only with withAnova. counter
// carries on from the caller's, so these follow whatever columns came before.
std::int16_t CreateRegressionSummaryFields(const TableDefPtr& td, bool withAnova, std::int16_t& counter) {
    for (const char* name : {"Multiple_R", "R-Square", "Adj_R-Square", "StdError_of_Estimate"})
        AddTableField(td, name, dbDouble, counter, 0);
    if (withAnova)
        for (const char* name : {"Regression_DF", "Residual_DF", "Total_DF", "Regression_SS", "Residual_SS", "Total_SS",
                                 "Regression_MS", "Residual_MS", "F-Value", "Prob"})
            AddTableField(td, name, dbDouble, counter, 0);
    return counter;
}

// Fields are read at offset + 1 to offset + count. With no fields the result is Text of 25. One
// shared type gives that type, with the largest Text size when it is Text and 0 otherwise. Mixed
// types give Text of the largest Text size, set to 25 when that is under 20: Long with Text 10
// gives Text 25, and Long with Text 30 gives Text 30.
void CommonFieldType(std::int16_t offset, std::int16_t count, const std::vector<long>& types,
                     const std::vector<long>& sizes, long& type, long& size) {
    size = 0;
    if (count < 1) {
        type = dbText;
        size = 25;
        return;
    }
    // -1 marks that no type has been seen yet.
    long candidate = -1;
    bool mixed = false;
    for (int i = 1; i <= count; ++i) {
        std::size_t q = static_cast<std::size_t>(offset + i);
        long t = types[q];
        if (candidate == -1) candidate = t;
        else if (t != candidate) mixed = true;
        if (t == dbText && sizes[q] > size) size = sizes[q];
    }
    if (!mixed) {
        type = candidate;
        if (type != dbText) size = 0;
        return;
    }
    type = dbText;
    if (size < 20) size = 25;
}

void WidenToHoldEveryValue(std::int16_t offset, std::int16_t count, const std::vector<long>& types, long& type,
                           long& size) {
    if (type != dbText) return;
    bool memo = false, other = false;
    for (int i = 1; i <= count; ++i) {
        const long t = types[static_cast<std::size_t>(offset + i)];
        if (t == dbMemo) memo = true;
        else if (t != dbText) other = true;
    }
    if (memo) {
        type = dbMemo;
        size = 0;
    } else if (other && size < 25) {
        size = 25;
    }
}

bool FileExists(const std::string& path) {
    try {
        // An empty path, a directory, a missing file or any filesystem error all give false.
        if (path.empty()) return false;
        std::filesystem::path p(path);
        if (!std::filesystem::is_regular_file(p)) return false;
        // Hidden files (a leading dot) do not count, as a directory search would skip them.
        std::string name = p.filename().string();
        return !name.empty() && name[0] != '.';
    } catch (...) {
        return false;
    }
}

bool TableExists(const std::string& table, const DatabasePtr& db) {
    try {
        // The lookup of TableDefs throws when no table has that name; any exception reads as
        // absent.
        if (!db) return false;
        (void)db->TableDefs()(table);
        return true;
    } catch (...) {
        return false;
    }
}

std::string MakeTempFileName(const std::string& prefix) {
    std::string folder = std::filesystem::temp_directory_path().string();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + prefix.substr(0, 3) + "1.TMP";
}

std::string MakeUniqueTempFileName(const std::string& prefix) {
    // A single counter serves every call in the process; fetch_add gives each caller its own
    // number, even across threads.
    static std::atomic<unsigned> counter{0};
    std::string folder = std::filesystem::temp_directory_path().string();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // After 1000 names that were all taken, it gives up with error 75.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = folder + prefix.substr(0, 3) + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1)) + ".TMP";
        // O_EXCL fails when the name already exists, so a name held by any file is passed over and
        // the next counter value is tried.
        int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        // The file is closed and removed at once: only the name is returned.
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.c_str());
            return name;
        }
    }
    throw RunTimeError(75, "Path/File access error: no temporary file name is free in " + folder);
}

// With m_p = 3 and W = 2: p = 4, rankSum = (8 + 2 − 1)·2/2 = 9, the average is 4.5 and m_p becomes
// 5. The cube term gains 6, kendall1 gains 2, kendall2 gains 0 and kendall3 gains 18.
double TieRanks::Run(double W) {
    const double p = m_p + 1; // the run's first position
    double rankSum;
    if (W == 1) {
        rankSum = p;
    } else {
        rankSum = (2 * p + W - 1) * W / 2; // in double: no overflow for any count of records
        tiedGroups += 1;
        tiedObservations += W;
        cubeTerm += std::pow(W, 3) - W;
        if (m_kendall) {
            double T = std::pow(W, 2) - W;
            kendall1 += T;
            kendall2 += (W - 2) * T;
            kendall3 += (2 * W + 5) * T;
        }
    }
    // m_p keeps the run's last position, so the next run starts one past it.
    m_p = p + W - 1;
    return rankSum / W;
}

namespace {

void unrankable(double W, double v) {
    // A run's summed weight is at least 1 whenever each of its weights is 1 or more.
    if (W < 1)
        throw RunTimeError(5, "Records with a weight below 1 cannot be ranked: the tied values at " +
                                  dao::FormatDouble(v) + " have a total weight below 1.");
}

} // namespace

// The recordset must be sorted ascending by valueColumn and must have a Weight column.
void RankWithTies(Recordset& rs, bool withKendall, const std::string& valueColumn, const std::string& rankColumn,
                  double& tiedObservations, double& cubeTerm, double& tiedGroups, double& kendall1, double& kendall2,
                  double& kendall3) {
    tiedObservations = cubeTerm = tiedGroups = kendall1 = kendall2 = kendall3 = 0;
    TieRanks ranks(withKendall);
    auto give = [&] {
        tiedObservations = ranks.tiedObservations;
        cubeTerm = ranks.cubeTerm;
        tiedGroups = ranks.tiedGroups;
        kendall1 = ranks.kendall1;
        kendall2 = ranks.kendall2;
        kendall3 = ranks.kendall3;
    };
    // An empty recordset returns with all six sums at zero.
    if (rs.EOF_() && rs.BOF()) return;
    rs.MoveFirst();
    auto weightOf = [&]() { return std::floor(rs.Fields("Weight")->Value().ToDouble()); };
    auto valueField = rs.Fields(valueColumn);
    auto rankField = rs.Fields(rankColumn);
    while (!rs.EOF_()) {
        double v = valueField->Value().ToDouble();
        long t = 0;
        double W = weightOf();
        while (true) {
            rs.MoveNext();
            ++t;
            if (rs.EOF_()) break;
            // The values are compared as doubles, so values that are equal as doubles share one
            // run and one rank.
            if (valueField->Value().ToDouble() != v) break;
            W += weightOf();
        }
        // The error is raised before give(), so the out-parameters still hold the sums of the runs
        // before this one.
        unrankable(W, v);
        const double average = ranks.Run(W);
        give();
        // Steps back over the t records just read, then writes the run's average into each and
        // moves past it, ending where the scan stopped.
        rs.Move(-t);
        for (long i = 0; i < t; ++i) {
            rs.Edit();
            rankField->SetValue(average);
            rs.Update();
            rs.MoveNext();
        }
    }
}

void RankWithTies(const std::vector<double>& values, const std::vector<double>& weights, bool withKendall,
                  std::vector<double>& ranks, double& tiedObservations, double& cubeTerm, double& tiedGroups,
                  double& kendall1, double& kendall2, double& kendall3) {
    tiedObservations = cubeTerm = tiedGroups = kendall1 = kendall2 = kendall3 = 0;
    const std::size_t n = values.size();
    ranks.assign(n, 0.0);
    TieRanks runs(withKendall);
    std::size_t a = 0;
    while (a < n) {
        const double v = values[a];
        double W = 0;
        std::size_t b = a;
        while (b < n && values[b] == v) W += std::floor(weights[b++]);
        unrankable(W, v);
        const double average = runs.Run(W);
        tiedObservations = runs.tiedObservations;
        cubeTerm = runs.cubeTerm;
        tiedGroups = runs.tiedGroups;
        kendall1 = runs.kendall1;
        kendall2 = runs.kendall2;
        kendall3 = runs.kendall3;
        // This loop leaves a at b, the first value of the next run.
        for (; a < b; ++a) ranks[a] = average;
    }
}

// Returns the standard deviation, and variance receives the variance. With values 2, 4, 6 (n = 3,
// sumSquares = 56, sum = 12): nq = 168 and S = 144, so diff = 24. The sample form gives 24/6 = 4,
// sd 2; the population form gives 24/9 ≈ 2.667, sd ≈ 1.633.
double CalcVariance(const std::string& method, double n, double sumSquares, double sum, double& variance) {
    variance = 0;
    double result = 0;
    if (n <= 0) return 0;
    double S = std::pow(sum, 2);
    double nq = n * sumSquares;
    // Equal terms mean every value is the same: both results stay 0.
    if (nq == S) return 0;
    double divisor;
    if (method == "N") {
        divisor = n * n;
    } else {
        // The sample form needs at least two observations.
        if (n <= 1) return 0;
        divisor = n * (n - 1);
    }
    Decimal diff = Decimal(nq) - Decimal(S);
    variance = diff.ToDouble() / divisor;
    // When the difference comes out negative, variance keeps that value and the returned deviation
    // stays 0.
    if (variance > 0) result = std::sqrt(variance);
    return result;
}

void ReadInKeptTransaction(const std::function<void()>& read) {
    const auto ws = dao::DBEngine().Workspaces(0);
    ws->BeginTrans();
    try {
        read();
    } catch (...) {
        // A failing commit is swallowed, so the error the pass threw is the one that goes on.
        try {
            ws->CommitTrans();
        } catch (...) {
        }
        throw;
    }
    ws->CommitTrans();
}

void CreateWorkTable(const dao::DatabasePtr& db, const std::string& name,
                     const std::vector<std::pair<std::string, int>>& columns) {
    try {
        // Delete throws when the table is absent; that is ignored, so a first run and a rerun both
        // work.
        db->TableDefs().Delete(name);
    } catch (...) {
    }
    dao::TableDefPtr td = db->CreateTableDef(name);
    std::int16_t ord = 0;
    // Every column gets size 0, its type's default; text columns also accept the empty text
    // through AddTableField.
    for (const auto& [column, type] : columns) AddTableField(td, column, type, ord, 0);
    db->TableDefs().Append(td);
}
