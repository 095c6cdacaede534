#pragma once

#include <string>
#include <vector>

#include "job/number_format.h"
#include "record/oee.h"

namespace tarkelo {

// What `tarkelo --report --oee` prints: a row per shift of the plan in [Smeny] of the settings
// file (without a plan, per day), oldest first, with its planned busy time, production time,
// pieces, good pieces and the four figures as fractions in the locale's decimal mark.
struct OeeReportRequest {
    std::string recordPath;
    std::string settingsPath;  // where the shift plan is read
    std::string since;         // YYYY-MM-DD, local; empty: from the first run's day
    std::string until;         // YYYY-MM-DD, local, that day included; empty: the last run's day
    bool csv = false;
    NumberFormat numberFormat;
};

// A fraction with three decimals in the locale's mark: "0,875"; "-" for none.
std::string FractionText(const std::optional<double>& value, char decimalMark);

const std::vector<std::string>& OeeColumnNames();
const std::vector<std::string>& OeeCsvColumnNames();
std::string OeeText(const std::vector<ShiftFigures>& shifts, bool withPlan,
                    const OeeReportRequest& request);
std::string OeeCsv(const std::vector<ShiftFigures>& shifts, bool withPlan, NumberFormat format);

// Runs it: the output in `out`, messages for the operator in `messages` (a bad entry of the plan,
// a bad date, a record that cannot be read); 1 for a bad date or an unreadable record, else 0.
// Needs a QCoreApplication (the SQL driver).
int RunOeeReport(const OeeReportRequest& request, std::string& out,
                 std::vector<std::string>& messages);

}  // namespace tarkelo
