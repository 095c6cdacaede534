#pragma once

#include "job/number_format.h"

namespace tarkelo {

// The decimal separator of the user's regional settings (LC_ALL, LC_NUMERIC, LANG); a comma when
// the locale's separator is not a single Latin-1 character.
NumberFormat RegionalNumberFormat();

}  // namespace tarkelo
