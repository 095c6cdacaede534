#include "tools/dryrun/field_names.h"

namespace tarkelo::dryrun {

std::optional<Field> SettableField(std::string_view name) {
    const std::optional<Field> field = FieldFromName(name);
    if (field && InfoOf(*field).settingsKey.empty())
        return std::nullopt;
    return field;
}

}  // namespace tarkelo::dryrun
