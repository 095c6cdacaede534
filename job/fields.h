#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarkelo {

// The one-line fields that hold the machine parameters and the cycle count.
enum class Field { Edit2, Edita, Editb, Edit4, Edit6, Editc, Editd, Edite, Editf };

// One parameter field: the control's name, the text it holds when the window is created, its key
// in the settings file's [Parametry] section (empty: derived, never stored or set by hand) and
// what it holds.
struct FieldInfo {
    Field field;
    std::string_view name;
    std::string_view initialText;
    std::string_view settingsKey;
    std::string_view holds;
};

// Every parameter field in the order of Field, which is also the order the settings file reads
// and writes them. The settings operations, the dry run and the window all work from this table.
inline constexpr std::array<FieldInfo, 9> kFields{{
    {Field::Edit2, "Edit2", "10", "Cyklu", "the cycle count"},
    {Field::Edita, "Edita", "100", "a", "a: steps to strip the start"},
    {Field::Editb, "Editb", "100", "b", "b: steps to strip the end"},
    {Field::Edit4, "Edit4", "100", "delka", "the wire length in mm"},
    {Field::Edit6, "Edit6", "1,33", "K1", "K1: steps per mm"},
    {Field::Editc, "Editc", "100", "", "c = delka * K1"},
    {Field::Editd, "Editd", "100", "", "d = a + (n - 1) * b"},
    {Field::Edite, "Edite", "100", "e", "e: steps to cut"},
    {Field::Editf, "Editf", "100", "f", "f: steps to strip"},
}};

inline constexpr const FieldInfo& InfoOf(Field field) {
    return kFields[static_cast<std::size_t>(field)];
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
