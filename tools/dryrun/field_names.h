#pragma once

#include <optional>
#include <string_view>

#include "job/fields.h"

namespace tarkelo::dryrun {

// The fields a dry run may set by name, the ones the operator types into:
// Edit2 Edita Editb Edit4 Edit6 Edite Editf (c and d are derived).
std::optional<Field> SettableField(std::string_view name);

}  // namespace tarkelo::dryrun
