/*
 * Works out percentile points for each group of records and each analysed field. Steps turns the
 * chosen letter into a number of equal parts, then creates the output table and a work database,
 * and sets up one SortStage for all fields. After that, AnalyzeGroups runs InitData, CalcData and
 * WriteData for each group. InitData clears the per-field tallies and starts a new group in the
 * stage. CalcData stages each valid weighted value, and WriteData asks Quorb_CalcPcntiles for the
 * points of each field. CloseOwn releases the stage.
 */
#include "analyses/descriptive/CPercentiles.h"

#include "analyses/descriptive/CDescribe.h"
#include "engine/SortStage.h"
#include "engine/modStatsGeneral.h"
#include "scenario/CMelvarsScenario.h"

#include <cctype>
#include <cmath>

using namespace dao;

namespace {

// The number of equal parts for a type, read from its first letter in any case; an empty or
// unknown type gives 0.
std::int16_t divisorOf(const std::string& type) {
    switch (type.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])))) {
    case 'M': return 2;
    case 'Q': return 4;
    case '5': return 5;
    case 'D': return 10;
    case 'P': return 100;
    default: return 0;
    }
}

} // namespace

CPercentiles::CPercentiles(const Settings& settings)
    : AnalysisRoad(settings, "Quorb_Percentile", "Percentiles"), m_s(settings) {}
CPercentiles::~CPercentiles() = default;

std::string CPercentiles::FromScenario(const CMelvarsScenario& s, const AnalysisSettings& base, RunContext&,
                                       AnalysisType::Settings& out) {
    Settings& a = NewSettings<Settings>(base, out);
    a.PercentileLetter = s.PercentileRadio().substr(0, 1);
    return {};
}

std::string CPercentiles::Steps() {
    m_d = divisorOf(m_s.PercentileLetter);
    // A divisor of 0 is refused here, before any table is opened or created.
    if (m_d == 0) return "Unknown percentile type: " + m_s.PercentileLetter;
    std::string msg = OpenAndCreate(m_s.nG, false, [this] { return CreateOutput(); });
    if (Going(msg)) msg = MakeWorkDatabase();
    if (Going(msg)) {
        // One kept pass covers the output rows and the staged values of a
        // group that outgrows memory.
        m_stage = std::make_unique<SortStage>(Cx(), m_s.nX, SortStage::Values());
        AnalyzeGroups(m_s.nG, true);
    }
    return msg;
}

// When Steps stopped before the stage was made, m_stage is null and only the lead columns are
// cleared.
void CPercentiles::CloseOwn() {
    if (m_stage) m_stage->Close();
    m_stage.reset();
    m_lead.Clear();
}

std::string CPercentiles::CreateOutput() {
    return Guard("CreateOutput", [&] {
        TableDefPtr td = NewTable(m_s.OutputTable1);
        std::int16_t ord = CreateLeadFields(td, m_s.nG, m_s.fields, m_types, m_sizes, true, 0, 0, false, "", "");
        AddTableField(td, "Percentile", dbDouble, ord, 0);
        AddTableField(td, "Value", dbDouble, ord, 0);
        return PlaceOutput(td, true);
    });
}

void CPercentiles::InitData() {
    Guard("InitData", [&] {
        m_count.assign(static_cast<std::size_t>(m_s.nX) + 1, 0);
        // Index 0 is unused; fields are numbered 1 to nX, as in CalcData and WriteData.
        m_weight.assign(static_cast<std::size_t>(m_s.nX) + 1, DoubleDouble());
        // The stage forgets the finished group (emptying or dropping the sort
        // table when the group used it).
        m_stage->BeginGroup();
    });
}

void CPercentiles::CalcData() {
    Guard("CalcData", [&] {
        const double w = Weight();
        // A record whose weight is 0, negative or NaN adds nothing to any field.
        if (!(w > 0)) return;
        const std::size_t first = m_s.XPosition();
        for (std::size_t j = 1; j <= static_cast<std::size_t>(m_s.nX); ++j) {
            double x = 0;
            if (!Number(first + j - 1, x)) continue;
            ++m_count[j];
            // The DoubleDouble sum keeps the digits that many small weights would lose in a plain
            // double.
            m_weight[j] = m_weight[j] + w;
            m_stage->Add(static_cast<std::int16_t>(j), x, w);
        }
    });
}

void CPercentiles::WriteData() {
    Guard("WriteData", [&] {
        RecordsetPtr out = Cx().OutputRecordset();
        const std::int16_t d = m_d;
        // The percentile of point k is step·k: quartiles give a step of 25 and points 0, 25, 50,
        // 75 and 100.
        const double step = std::round(100.0 / d);
        // Holds d + 1 points; r[0] is written as percentile 0 and r[d] as percentile 100.
        std::vector<double> r(static_cast<std::size_t>(d) + 1, 0.0);
        FieldPtr fPct = out->Fields("Percentile"), fValue = out->Fields("Value");
        for (std::int16_t j = 1; j <= m_s.nX; ++j) {
            const std::size_t J = static_cast<std::size_t>(j);
            // The weight total, rounded to the nearest double, as passed to the percentile
            // calculation.
            const double W = m_weight[J].Nearest();
            if (!(W > 0)) continue; // a field without valid weight in the group gets no rows
            const bool done = Guard("Quorb_CalcPcntiles", [&] {
                CDescribe::Quorb_CalcPcntiles(*m_stage, j, m_s.bW, d, W, r);
                return true;
            });
            // A failed calculation stops the writing of every remaining field of this group.
            if (!done) return;
            // One row per point, so deciles write 11 rows for a field.
            for (std::int16_t k = 0; k <= d; ++k) {
                out->AddNew();
                m_lead.Write(out, m_s.nG, m_s.fields, GroupValues(), static_cast<std::int16_t>(m_s.XPosition() + static_cast<std::size_t>(j) - 1), "", "", false,
                             0, 0, 0, 0, Variant::Null(), Variant::Null());
                fPct->SetValue(step * k);
                fValue->SetValue(r[static_cast<std::size_t>(k)]);
                out->Update();
            }
        }
    });
}
