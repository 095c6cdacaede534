#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarkelo {

// The one-line fields that hold the machine parameters and the cycle count.
enum class Field { Edit2, Edita, Editb, Edit4, Edit6, Editc, Editd, Edite, Editf };

// One parameter field: the control's name, the text it holds when the window is created, its key
// in the settings file's [Parametry] section, whether it is derived and what it holds. A derived
// field shows a value computed from the others (RecomputeParameters): it is read-only in the
// window, never stored in the settings file and never set by hand.
struct FieldInfo {
    Field field;
    std::string_view name;
    std::string_view initialText;
    std::string_view settingsKey;  // empty for a derived field
    bool derived;
    std::string_view holds;
};

// Every parameter field in the order of Field, which is also the order the settings file reads
// and writes them. The settings operations, the dry run and the window all work from this table.
inline constexpr std::array<FieldInfo, 9> kFields{{
    // field, name, first text, settings key, derived, what it holds
    {Field::Edit2, "Edit2", "10", "Cyklu", false, "the cycle count"},
    {Field::Edita, "Edita", "100", "a", false, "a: steps to strip the start"},
    {Field::Editb, "Editb", "100", "b", false, "b: steps to strip the end"},
    {Field::Edit4, "Edit4", "100", "delka", false, "the wire length in mm"},
    {Field::Edit6, "Edit6", "1,33", "K1", false, "K1: steps per mm"},
    {Field::Editc, "Editc", "100", "", true, "c = delka * K1"},
    {Field::Editd, "Editd", "100", "", true, "d = a + (n - 1) * b"},
    {Field::Edite, "Edite", "100", "e", false, "e: steps to cut"},
    {Field::Editf, "Editf", "100", "f", false, "f: steps to strip"},
}};

// A field the operator types into has a settings key; a derived one has none.
inline constexpr bool OnlyDerivedFieldsLackASettingsKey() {
    for (const FieldInfo& info : kFields) {
        if (info.derived != info.settingsKey.empty())
            return false;
    }
    return true;
}
static_assert(OnlyDerivedFieldsLackASettingsKey());

inline constexpr const FieldInfo& InfoOf(Field field) {
    return kFields[static_cast<std::size_t>(field)];
}

inline constexpr bool IsDerived(Field field) {
    return InfoOf(field).derived;
}

// The field a control name names, exactly as written ("Edit2"); nothing for an unknown name.
inline std::optional<Field> FieldFromName(std::string_view name) {
    for (const FieldInfo& info : kFields) {
        if (info.name == name)
            return info.field;
    }
    return std::nullopt;
}

// Access to the parameter fields of the window (or of any stand-in for it).
// Texts are byte strings in the single-byte code page.
class ParameterFields {
  public:
    virtual ~ParameterFields() = default;
    virtual std::string FieldText(Field field) const = 0;
    virtual void SetFieldText(Field field, std::string_view text) = 0;
};

}  // namespace tarkelo
