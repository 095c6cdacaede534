#pragma once

#include <optional>
#include <string_view>

#include "job/fields.h"

namespace tarkelo::dryrun {

// The fields a dry run may set by name: Edit2 Edita Editb Edit4 Edit6 Edite Editf.
std::optional<Field> FieldFromName(std::string_view name);

}  // namespace tarkelo::dryrun
