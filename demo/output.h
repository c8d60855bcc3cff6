// What the demo host shows of a run: an aligned table, CSV, and an SVG
// picture (values over frames; for picking scenes also the plane z = 0
// seen from above, with the picks and what follows them).
#ifndef DEMO_OUTPUT_H
#define DEMO_OUTPUT_H

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "run.h"
#include "stop.h"

namespace demo {

// The column names: "frame", then "name.x", "name.y", "name.z" for vector
// channels and "name" for float channels.
std::vector<std::string> ColumnNames(const vop_host::RunResult& result);

// A value as the table shows it: up to 6 significant digits, -0 as 0.
std::string TableNumber(float value);
// A value as CSV holds it: enough digits to give back the same float32.
std::string CsvNumber(float value);

// The widest a table's line gets, unless a single channel is wider.
inline constexpr std::size_t kTableColumns = 100;

// The values as an aligned table, in blocks of whole channels that fit
// kTableColumns, each with the frame column.
// Both are told the rows written of the total, and stop at the first row
// the stream does not take.
using RowProgress = std::function<void(std::int64_t done, std::int64_t total)>;
void PrintTable(std::ostream& out, const vop_host::RunResult& result, const RowProgress& progress = {});
void WriteCsv(std::ostream& out, const vop_host::RunResult& result, const RowProgress& progress = {});
// The picture is told in steps (each panel, then the writing), and stops
// where stop asks it to, writing nothing.
void WriteSvg(std::ostream& out, const vop_host::RunResult& result, const std::string& source, const RowProgress& progress = {},
              const vop_host::StopRequest& stop = {});

}  // namespace demo

#endif  // DEMO_OUTPUT_H
