#include "tools/dryrun/field_names.h"

#include <array>
#include <utility>

namespace tarkelo::dryrun {

std::optional<Field> FieldFromName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Field>, 7> kSettable{{
        {"Edit2", Field::Edit2},
        {"Edita", Field::Edita},
        {"Editb", Field::Editb},
        {"Edit4", Field::Edit4},
        {"Edit6", Field::Edit6},
        {"Edite", Field::Edite},
        {"Editf", Field::Editf},
    }};
    for (const auto& [text, field] : kSettable) {
        if (text == name) return field;
    }
    return std::nullopt;
}

}  // namespace tarkelo::dryrun
