// The q73fit commands, one function each, as the command table names them. Each prints what
// the window would log on stdout, what went wrong on stderr, and returns an exit code.
#pragma once

#include "cli/arguments.h"

namespace q73::cli {

int RunImport(const Arguments& arguments);
int RunRecords(const Arguments& arguments);
int RunBurn(const Arguments& arguments);
int RunCheck(const Arguments& arguments);
// The six memories of a HEX file (or a burnt image named by its SHA-256), marking what
// differs from the template beside q73fit; 0, or 1 when it cannot be read.
int RunShow(const Arguments& arguments);
// The bytes of the six memories in which two HEX files differ: 0 the same, 1 different,
// 2 when either cannot be read.
int RunDiff(const Arguments& arguments);
// The burn record of this computer (or of all), all of it or today's, as a table or as JSON
// lines.
int RunHistory(const Arguments& arguments);
// Whether the record's chain holds: 0 when it does, 1 where it does not.
int RunVerifyRecord(const Arguments& arguments);
// What a device holds as far as the record knows: 1 when it was never burnt successfully.
int RunDevice(const Arguments& arguments);
// What a serial-number text reads as (serial, GTIN, lot, dates), or why not: 0 or 1.
int RunSerial(const Arguments& arguments);
// The production report of a lot or a period over every station's record: 0, or 1 when there
// is no record, nothing was chosen, or the record did not verify (the report is written then,
// with that at its top).
int RunReport(const Arguments& arguments);
// A file's SHA-256 in the form tool_sha256 in Q73_Fit.ini takes.
int RunToolHash(const Arguments& arguments);
// The lots in the record folder with their counts: 0, or 1 when lots.csv or a record does not
// verify or there is no such lot.
int RunLot(const Arguments& arguments);
// Open, raise and close a lot: 0 when written, 1 when refused (said why).
int RunLotOpen(const Arguments& arguments);
int RunLotRaise(const Arguments& arguments);
int RunLotClose(const Arguments& arguments);
// Quality's release of a lot, signed into lots.csv: 0 when written, 1 when refused (said why).
int RunRelease(const Arguments& arguments);

}  // namespace q73::cli
