#pragma once

namespace kivaro {

// Makes local date-times cheap to build. Without TZ the C library looks at
// the system's zone file again for every local time it converts (a file
// status call each time: reading thousands of dates from the database then
// costs more than the statement); naming the same file in TZ keeps every
// conversion the same and reads it once. Nothing on systems with their own
// zone service, nor when TZ is already set. Call it at start, before threads.
void prepararHoraLocal();

} // namespace kivaro
