#pragma once

#include <string>
#include <string_view>

namespace tarkelo {

// The one-line fields that hold the machine parameters and the cycle count.
enum class Field { Edit2, Edita, Editb, Edit4, Edit6, Editc, Editd, Edite, Editf };

// Access to the parameter fields of the window (or of any stand-in for it).
// Texts are byte strings in the single-byte code page.
class ParameterFields {
public:
    virtual ~ParameterFields() = default;
    virtual std::string FieldText(Field field) const = 0;
    virtual void SetFieldText(Field field, std::string_view text) = 0;
};

}  // namespace tarkelo
