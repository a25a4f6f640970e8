/*
 * Runs an analysis's steps against a RunContext and then closes what the run opened, whatever
 * happened, turning an unexpected error into the run's message. Inside Steps, a derived analysis
 * uses the blocks here. OpenSource remembers how the source was opened so that PlaceOutput can
 * reopen it. BindColumns attaches the fields to be read, and ReadGroups walks the input recordset,
 * calling InitData, CalcData and WriteData around each group break. Value, Number and Weight read
 * the current record through the bound columns. m_cx points at the context only while Run is
 * active, so every block must be called from Steps or CloseOwn.
 */
#include "engine/AnalysisRoad.h"

#include "engine/modStatsGeneral.h"
#include "errors/RunTimeError.h"

#include <cmath>
#include <limits>

using namespace dao;

AnalysisRoad::AnalysisRoad(const AnalysisSettings& settings, const char* entryName, std::string what)
    : m_base(settings), m_entryName(entryName), m_what(std::move(what)) {}

AnalysisRoad::~AnalysisRoad() = default;

// Each of the three phases has its own catch, so a failure in the steps still lets CloseOwn and
// the recordset closes run. Fail keeps only the first error's text. A message returned by Steps
// wins over that text: if Steps returns "No data" and a close then fails, the run returns "No
// data".
std::string AnalysisRoad::Run(RunContext& cx) {
    m_cx = &cx;
    m_error.clear();
    ProcGuard proc(gEngineErr, m_entryName);
    std::string msg;
    try {
        msg = Steps();
    } catch (...) {
        Fail(proc);
    }
    // What the analysis opened, then its output and data recordsets.
    try {
        CloseOwn();
    } catch (...) {
        Fail(proc);
    }
    try {
        for (const RecordsetPtr& rs : {cx.OutputRecordset2(), cx.OutputRecordset(), cx.DataRecordset()})
            if (rs) rs->Close();
    } catch (...) {
        Fail(proc);
    }
    if (msg.empty() && Failed()) msg = m_error;
    // Clearing m_cx here means the context is reachable only while Run is active.
    m_cx = nullptr;
    return msg;
}

// A nonzero error number on the engine's handler counts as a failure, even if no exception reached
// the road.
bool AnalysisRoad::ServiceFailed() const { return gEngineErr && gEngineErr->ErrNumber() != 0; }

void AnalysisRoad::Fail(ProcGuard& proc) {
    proc.HandleError();
    // Every error is handed to the handler, but only the first one sets the run's message; later
    // errors never overwrite it.
    if (m_error.empty()) m_error = RunContext::UnexpectedErrorMessage(proc.Handler(), "Unexpected error in " + m_what);
}

void AnalysisRoad::Progress(const std::string& step) { m_cx->Quorb_Msg(0, true, step); }

std::string AnalysisRoad::OpenSource(const FieldList& fields, std::int16_t nSort, bool sortFirstData) {
    // `fields` is captured by reference, so the FieldList must outlive any later PlaceOutput that
    // reopens through this lambda; nSort and sortFirstData are captured by value.
    return OpenSourceBy([this, &fields, nSort, sortFirstData] {
        return m_cx->Quorb_InitDataTable(m_base.Table, fields, nSort, m_types, m_sizes, sortFirstData);
    });
}

std::string AnalysisRoad::OpenSource(std::int16_t nSort, bool sortFirstData) {
    return OpenSource(m_base.fields, nSort, sortFirstData);
}

std::string AnalysisRoad::OpenSourceBy(std::function<std::string()> open) {
    // The way of opening is stored before it runs, so it is remembered even when this first open
    // fails.
    m_reopen = std::move(open);
    return m_reopen();
}

TableDefPtr AnalysisRoad::NewTable(const std::string& name) const { return m_cx->OutputDatabase()->CreateTableDef(name); }

std::string AnalysisRoad::PlaceOutput(const TableDefPtr& td, bool open) {
    // The remembered opening and the source table go along with the new table, so that replacing
    // the last run's table can reopen the source.
    return m_cx->ReplaceOutputTable(td, open, m_reopen, m_base.Table);
}

std::string AnalysisRoad::PlaceSecondOutput(const TableDefPtr& td) {
    std::string msg = PlaceOutput(td, false);
    // Only a successful placing opens the table as a dynaset and sets it as the second output
    // recordset, which Run closes at the end.
    if (msg.empty()) m_cx->SetOutputRecordset2(m_cx->OutputDatabase()->OpenRecordset(td->Name(), dbOpenDynaset));
    return msg;
}

std::string AnalysisRoad::MakeWorkDatabase() {
    // The temp database must both be reported as made and actually exist in the context before the
    // run goes on.
    if (!m_cx->Quorb_UTIL_MakeTempDB() || !m_cx->TempDatabase()) return "Temp database could not be created";
    return {};
}

void AnalysisRoad::Kept(const std::function<void()>& pass) { ReadInKeptTransaction(pass); }

std::string AnalysisRoad::OpenAndCreate(std::int16_t nSort, bool sortFirstData,
                                        const std::function<std::string()>& create) {
    Progress("Retrieving and sorting data");
    std::string msg = OpenSource(nSort, sortFirstData);
    if (!Going(msg)) return msg;
    Progress("Creating output table");
    return create();
}

void AnalysisRoad::AnalyzeGroups(std::int16_t nG, bool countAfterLast) {
    Progress("Analyzing records");
    Kept([this, nG, countAfterLast] { ReadGroups(nG, countAfterLast); });
}

void AnalysisRoad::ReadFields(const FieldList& fields, std::size_t weightPosition) {
    // Only a pointer is kept, so `fields` must stay alive until the pass has bound and read it.
    m_readFields = &fields;
    m_weightPosition = weightPosition;
}

void AnalysisRoad::BindColumns() {
    Recordset& rs = *m_cx->InputRecordset();
    const FieldList& fields = m_readFields ? *m_readFields : m_base.fields;
    // With ReadFields the given position is used, so ReadFields(f, 0) means no weight even when
    // the scenario is weighted. Otherwise the scenario's weight position is used when bW is set,
    // and 0 means none.
    const std::size_t weight = m_readFields ? m_weightPosition : m_base.bW ? m_base.WeightPosition() : 0;
    m_cols.assign(fields.size(), nullptr);
    // Fields count from 1, so slot 0 stays null, and so does the column of any empty field name.
    for (std::size_t i = 1; i < fields.size(); ++i)
        if (!fields[i].empty()) m_cols[i] = rs.Fields(fields[i]);
    // A weight position beyond the bound fields counts as none: position 5 with four fields gives
    // no weight column, and Weight returns 1.
    m_weightCol = weight > 0 && weight < m_cols.size() ? m_cols[weight] : nullptr;
    m_boundWeight = weight;
}

double AnalysisRoad::Weight() const {
    if (!m_weightCol) return 1.0;
    const double w = m_cx->WeightOf(m_weightCol->Value());
    // +Infinity in another program's REAL column is a weight no sum can
    // take (-Infinity is below 0 and counts for nothing, as any such weight).
    if (std::isinf(w)) NotFinite(m_boundWeight, w);
    return w;
}

bool AnalysisRoad::Value(std::size_t position, double& x) const {
    const FieldPtr& col = m_cols[position];
    try {
        return col->ValueAsDouble(x);
    } catch (const std::exception&) {
        // A text in a number field: say which value, field and record.
        const FieldList& fields = m_readFields ? *m_readFields : m_base.fields;
        x = m_cx->DataValue(col->Value(), fields[position]);
        return true;
    }
}

bool AnalysisRoad::Number(std::size_t position, double& x) const {
    // Null and dropped values return false before the infinity test, so only values that are kept
    // can fail the run as infinite.
    if (!Value(position, x) || !m_cx->Quorb_DataOk_b(x, false)) return false;
    // No field type of ours holds an infinity, another program's REAL
    // column can: no statistic is taken over it.
    if (!std::isfinite(x)) NotFinite(position, x);
    return true;
}

void AnalysisRoad::NotFinite(std::size_t position, double x) const {
    const FieldList& fields = m_readFields ? *m_readFields : m_base.fields;
    m_cx->NotFinite(x, fields[position]);
}

std::int64_t AnalysisRoad::WholeCount(double count, bool down) {
    // In the default rounding mode nearbyint rounds half to even: 2.5 gives 2 and 3.5 gives 4,
    // while `down` turns 2.9 into 2.
    const double whole = down ? std::floor(count) : std::nearbyint(count);
    constexpr double limit = 9007199254740992.0; // 2^53
    // The comparison is negated so that a NaN count also raises Overflow.
    if (!(std::fabs(whole) <= limit)) throw RunTimeError(rterr::Overflow);
    return static_cast<std::int64_t>(whole);
}

void AnalysisRoad::RecordProgress(std::string prefix, bool perRecord) {
    m_progressPrefix = std::move(prefix);
    m_progressPerRecord = perRecord;
}

void AnalysisRoad::ReadGroups(std::int16_t nG, bool countAfterLast) {
    Guard("ReadRecords", [&] {
        RunContext& cx = *m_cx;
        BindColumns();
        RecordsetPtr rs = cx.InputRecordset();
        const std::size_t n = static_cast<std::size_t>(nG);
        // Both vectors have slot 0 unused. They start as Null, so the first record is compared
        // against Null group values.
        m_prev.assign(n + 1, Variant::Null());
        m_cur.assign(n + 1, Variant::Null());
        m_runRecords = 0;
        m_groupRecords = 0;
        auto begin = [&] {
            InitData();
            m_groupRecords = 0;
        };
        // The first group is begun before any record is read, so a source with no records still
        // gets one WriteData call, with GroupRecords 0.
        begin();
        const bool named = !m_progressPrefix.empty();
        // The named progress text of a record (built only when it is shown).
        auto showNamed = [&](bool force) {
            // With status shown, the unforced text appears at records 5, 10, 15 and so on.
            if (force || (cx.ShowStatus() && m_runRecords % 5 == 0))
                cx.Quorb_Msg(m_runRecords, force, m_progressPrefix + std::to_string(m_runRecords));
        };
        while (!Failed()) {
            if (rs->EOF_()) {
                if (!named) {
                    if (!countAfterLast) cx.Quorb_Msg(m_runRecords, true, "");
                } else if (m_progressPerRecord) {
                    showNamed(true);
                }
                WriteData();
                if (countAfterLast && !named) cx.Quorb_Msg(m_runRecords, true, "");
                break;
            }
            for (std::size_t i = 1; i <= n; ++i) m_cur[i] = m_cols[i]->Value();
            // The second argument tells the comparison whether any record came before; a true
            // answer ends the current group. m_prev is updated only here, so it keeps the group's
            // values until the next break.
            if (cx.Quorb_SameRecords_b(nG, m_runRecords != 0, m_prev, m_cur)) {
                if (!named) cx.Quorb_Msg(m_runRecords, true, "");
                WriteData();
                if (Failed()) break;
                for (std::size_t i = 1; i <= n; ++i) m_prev[i] = m_cur[i];
                begin();
                if (Failed()) break;
            }
            CalcData();
            // The count is capped at the largest int32, 2147483647, which GroupRecords also has to
            // hold; one more record raises Overflow.
            if (m_runRecords == std::numeric_limits<std::int32_t>::max()) throw RunTimeError(rterr::Overflow);
            ++m_runRecords;
            ++m_groupRecords;
            if (!named) cx.Quorb_Msg(m_runRecords, false, "");
            else if (m_progressPerRecord) showNamed(false);
            // The move comes after the counts, so the progress text shows the record just taken.
            rs->MoveNext();
        }
    });
}
