/*
 * Runs the Compare analysis over grouped records. Steps opens the input and builds the output
 * table through CreateOutput, then sizes one PairSums per X field before starting AnalyzeGroups.
 * InitData, CalcData and WriteData all work on m_pairs, which is indexed 1..nX. They also read the
 * switches that CreateOutput sets (CalcData tests m_chi), so CreateOutput has to run before any
 * record is summed.
 */
#include "analyses/descriptive/CCompare.h"

#include "engine/CZValue.h"
#include "engine/modStatsGeneral.h"
#include "errors/RunTimeError.h"
#include "scenario/CMelvarsScenario.h"

#include <cctype>
#include <cmath>
#include <limits>

using namespace dao;


// m_s is a reference to the settings, so the settings object must outlive the analysis.
CCompare::CCompare(const Settings& settings) : AnalysisRoad(settings, "Quorb_Compare", "Compare"), m_s(settings) {}

std::string CCompare::FromScenario(const CMelvarsScenario& s, const AnalysisSettings& base, RunContext&,
                                   AnalysisType::Settings& out) {
    // Without a Y field there is nothing to compare against, so the run is refused with this
    // message.
    if (!base.bY) return "Y Field not assigned";
    Settings& a = NewSettings<Settings>(base, out);
    // The switch order is counts, means, correlation, t-test, chi-square. The fifth is fixed at
    // "N", so a scenario never turns the chi-square on.
    a.Switches = std::string(BoolToYN(s.CountXY())) + BoolToYN(s.MeanXY()) + BoolToYN(s.CorrXY()) + BoolToYN(s.TTest()) + "N";
    return {};
}

std::string CCompare::Steps() {
    std::string msg = OpenAndCreate(m_s.nG, true, [this] { return CreateOutput(); });
    if (Going(msg)) {
        // There are nX + 1 slots so that slot i matches X field i; slot 0 is never used.
        m_pairs.assign(static_cast<std::size_t>(m_s.nX) + 1, PairSums{});
        AnalyzeGroups(m_s.nG);
    }
    return msg;
}

std::string CCompare::CreateOutput() {
    return Guard("CreateOutput", [&]() -> std::string {
        const std::string& options = m_s.Switches;
        // The switches are positional, and the positions must match the order FromScenario builds
        // them in.
        m_count = SwitchOn(options, 0);
        m_mean = SwitchOn(options, 1);
        m_corr = SwitchOn(options, 2);
        m_tTest = SwitchOn(options, 3);
        m_chi = SwitchOn(options, 4);
        const std::string& y = m_s.fields[m_s.YPosition()];
        // For example, a Y field "Score" gives "Count_of_Score", cut to 64 characters to fit a
        // column name.
        m_countColumn = LeftChars("Count_of_" + y, 64);

        TableDefPtr td = NewTable(m_s.OutputTable1);
        try {
            std::int16_t ord = CreateLeadFields(td, m_s.nG, m_s.fields, m_types, m_sizes, true, 0, 0, m_s.bW,
                                                m_countColumn, "Missing");
            auto add = [&](std::initializer_list<const char*> names) {
                for (const char* name : names) AddTableField(td, name, dbDouble, ord, 0);
            };
            // Columns are added only for the switches that are on, and WriteData writes only under
            // the same switches.
            if (m_count) add({"Count<Y", "Count=Y", "Count>Y"});
            if (m_mean) add({"MeanX", "MeanY", "MeanDiff", "StdDevDiff"});
            if (m_corr) add({"Covariance", "Correlation", "R-Square"});
            if (m_tTest) add({"T-DF", "Paired_t-Value", "Prob_(1-tail)", "Prob_(2-tail)"});
            if (m_chi) add({"Chi-DF", "Chi-Square", "Chi-Prob", "Phi-Coeff", "Coef_of_Contingency"});
        } catch (const RunTimeError& e) {
            // A group field named like one of the table's own columns.
            return e.Description();
        }
        return PlaceOutput(td, true);
    });
}

void CCompare::InitData() {
    Guard("InitData", [&] {
        // This starts at 1 because slot 0 is unused. Every pair is cleared so that no group
        // inherits the previous group's sums.
        for (std::size_t i = 1; i < m_pairs.size(); ++i) {
            PairSums& p = m_pairs[i];
            p.xy.Clear();
            p.below = p.equal = p.above = 0;
            p.chiSum = p.chiCells = 0;
        }
    });
}

void CCompare::CalcData() {
    Guard("CalcData", [&] {
        const double w = Weight();
        // The negated test also drops a NaN weight, which a plain w <= 0 would let through.
        if (!(w > 0)) return;
        double y = 0;
        // A record with no numeric Y contributes to no pair.
        if (!Number(m_s.YPosition(), y)) return;
        const std::size_t first = m_s.XPosition();
        for (std::size_t i = 1; i <= static_cast<std::size_t>(m_s.nX); ++i) {
            double x = 0;
            // A missing X skips only its own pair, so each pair can count a different number of
            // records.
            if (!Number(first + i - 1, x)) continue;
            PairSums& p = m_pairs[i];
            p.xy.Add(x, y, w);
            // The comparison counts add the weight, not 1. For example, weight 0.5 with x = 3 and
            // y = 5 adds 0.5 to below.
            if (x < y) p.below += w;
            else if (x == y) p.equal += w;
            else p.above += w;
            if (m_chi) {
                // Each cell adds the unweighted (x − y)²/y. For example, x = 6 and y = 4 adds 4/4
                // = 1. With y = 0, the cell counts only when x is also 0, and then it adds nothing
                // to the sum.
                if (y != 0) {
                    const double d = Moments::DecimalDifference(x, y);
                    p.chiCells += 1;
                    p.chiSum += d * d / y;
                } else if (x == 0) {
                    p.chiCells += 1;
                }
            }
        }
    });
}

void CCompare::WriteData() {
    Guard("WriteData", [&] {
        RecordsetPtr out = Cx().OutputRecordset();
        CZValue z;
        for (std::int16_t i = 1; i <= m_s.nX; ++i) {
            const PairSums& p = m_pairs[static_cast<std::size_t>(i)];
            const CrossProducts::Pair cm = p.xy.Pair();
            // n is the pair's weight sum, not its record count. The record count goes to the lead
            // columns as cm.Count().
            const double n = cm.SumW();
            out->AddNew();
            // "DataField" names the X field whose values the row holds: it
            // follows the group fields and any compare fields the scenario has.
            const auto xField = static_cast<std::int16_t>(m_s.XPosition() + static_cast<std::size_t>(i) - 1);
            m_outColumns.Write(out, m_s.nG, m_s.fields, GroupValues(), xField, m_countColumn,
                            "Missing", m_s.bW, n, GroupRecords(), cm.Count(), 0, Variant::Null(), Variant::Null());
            // A statistic beyond a double's range (the mean difference of
            // fields near 1.7e308 and -1.7e308, the chi-square of values
            // near 1e308) is left Null, and the rest of the row is written.
            auto put = [&](const std::string& name, double value) {
                if (std::isfinite(value)) m_outColumns.Column(out, name)->SetValue(value);
            };
            if (n > 0) {
                // The difference between the two provisional origins is taken with
                // DecimalDifference and handed to the pair's sums.
                const double meanDiff = cm.MeanDifference(Moments::DecimalDifference(p.xy.OriginX(), p.xy.OriginY()));
                if (m_count) {
                    m_outColumns.Column(out, "Count<Y")->SetValue(p.below);
                    m_outColumns.Column(out, "Count=Y")->SetValue(p.equal);
                    m_outColumns.Column(out, "Count>Y")->SetValue(p.above);
                }
                if (m_mean) {
                    put("MeanX", cm.MeanX(p.xy.OriginX()));
                    put("MeanY", cm.MeanY(p.xy.OriginY()));
                    put("MeanDiff", meanDiff);
                }
                // Every statistic below divides by n − 1, so a single unit of weight leaves them
                // all Null.
                if (n > 1) {
                    // Variance of the difference: Cdd/(n − 1), which is
                    // D/((n − 1)·n) for D = n·Σwd² − (Σwd)².
                    // (worked out on the scaled sums, so that data near
                    // 1e-300 keep their deviation and t).
                    const bool varies = cm.DiffVaries();
                    // A constant difference has no deviation, so StdDevDiff stays Null rather than
                    // 0.
                    if (m_mean && varies) put("StdDevDiff", cm.DiffRoot(n - 1));
                    if (m_corr) {
                        // Beyond a double's range (values near 1e154) it is left Null.
                        const double covariance = cm.Cxy(n - 1);
                        if (std::isfinite(covariance)) m_outColumns.Column(out, "Covariance")->SetValue(covariance);
                        if (auto r = cm.Correlation()) {
                            m_outColumns.Column(out, "Correlation")->SetValue(*r);
                            m_outColumns.Column(out, "R-Square")->SetValue(*r * *r);
                        }
                    }
                    if (m_tTest) {
                        // T-DF is written even when the t-value and probabilities below stay Null.
                        m_outColumns.Column(out, "T-DF")->SetValue(n - 1);
                        const double se = varies ? cm.DiffRoot(n - 1, n) : 0.0;
                        const double t = varies ? cm.DiffT(meanDiff, n) : 0.0;
                        // The t-value and probabilities are written only when the difference
                        // varies and se, the mean difference and t are all finite.
                        if (varies && std::isfinite(se) && std::isfinite(meanDiff) && std::isfinite(t)) {
                            // The probability from the "T" search is stored as the two-tailed
                            // value, and half of it as the one-tailed value.
                            const double prob = z.Quorb_CalcProb("T", t, n - 1, 0);
                            m_outColumns.Column(out, "Paired_t-Value")->SetValue(t);
                            m_outColumns.Column(out, "Prob_(1-Tail)")->SetValue(prob / 2);
                            m_outColumns.Column(out, "Prob_(2-Tail)")->SetValue(prob);
                        }
                    }
                    if (m_chi) {
                        // Degrees of freedom are the counted cells minus 1, where a cell is one X
                        // value paired with its Y.
                        m_outColumns.Column(out, "Chi-DF")->SetValue(p.chiCells - 1);
                        put("Chi-Square", p.chiSum);
                        // For example, chiSum 1 over 3 cells gives Phi √(1/3) ≈ 0.577 and a
                        // contingency coefficient of √(1/4) = 0.5.
                        if (p.chiSum > 0 && std::isfinite(p.chiSum)) {
                            m_outColumns.Column(out, "Chi-Prob")->SetValue(z.Quorb_CalcProb("C", p.chiSum, p.chiCells - 1, 0));
                            m_outColumns.Column(out, "Phi-Coeff")->SetValue(std::sqrt(p.chiSum / p.chiCells));
                            m_outColumns.Column(out, "Coef_of_Contingency")->SetValue(std::sqrt(p.chiSum / (p.chiCells + p.chiSum)));
                        }
                    }
                }
            }
            // A row is written even when n is 0, holding only the lead columns.
            out->Update();
        }
    });
}
