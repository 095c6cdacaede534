/*
 * Decides which fields may be set by name: an unknown name and a derived field both give nullopt,
 * and the list of names leaves derived fields out.
 */
#include "tools/dryrun/field_names.h"

namespace tarkelo::dryrun {

std::optional<Field> SettableField(std::string_view name) {
    const std::optional<Field> field = FieldFromName(name);
    if (field && IsDerived(*field))
        return std::nullopt;
    return field;
}

std::string SettableFieldNames() {
    std::string names;
    for (const FieldInfo& info : kFields) {
        if (info.derived)
            continue;
        if (!names.empty())
            names += ' ';
        names += info.name;
    }
    return names;
}

}  // namespace tarkelo::dryrun
