// One reset of the whole kit: every unit's state back to its start values, as
// at the start of a process. Tests, benchmarks and fuzz targets begin with it.
#pragma once

namespace kit {

void ResetKit();

}  // namespace kit
