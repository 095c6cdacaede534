#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "job/fields.h"

namespace tarkelo::dryrun {

// The fields a dry run may set by name: the ones the operator types into, none that is derived.
std::optional<Field> SettableField(std::string_view name);

// Their names in the order of the field table, separated by blanks.
std::string SettableFieldNames();

}  // namespace tarkelo::dryrun
