#include "job/parameters.h"

#include <cfenv>
#include <cmath>
#include <string>

#include "core/error.h"
#include "job/numbers.h"

namespace tarkelo {

namespace {

// delka x K1 in extended precision, rounded half to even. The product of a 32-bit integer and a
// finite double always fits a long double; only the 64-bit integer range can be exceeded.
std::int64_t RoundedProduct(std::int32_t delka, double k1) {
    const long double product = static_cast<long double>(delka) * static_cast<long double>(k1);
    const int savedMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(product);
    std::fesetround(savedMode);
    // -2^63 is representable, 2^63 is not.
    constexpr long double kLimit = 9223372036854775808.0L;
    if (!(rounded >= -kLimit && rounded < kLimit))
        throw Error("Floating point overflow");
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

void RecomputeParameters(ParameterFields& fields, ParameterValues& values,
                         const NumberFormat& format) {
    values.ValueD = ReadInteger(fields.FieldText(Field::Edita), 0);
    values.ValueA = ReadInteger(fields.FieldText(Field::Edita), 0);
    values.ValueB = ReadInteger(fields.FieldText(Field::Editb), 0);
    const std::int32_t delka = ReadInteger(fields.FieldText(Field::Edit4), 0);
    const double k1 = ReadReal(fields.FieldText(Field::Edit6), format).value_or(0.0);
    fields.SetFieldText(Field::Edit4, std::to_string(delka));
    fields.SetFieldText(Field::Edit6, WriteReal(k1, format));
    const std::int64_t c = RoundedProduct(delka, k1);
    fields.SetFieldText(Field::Editc, std::to_string(c));
    fields.SetFieldText(Field::Editd, std::to_string(values.ValueD));
}

std::string ReplaceFirst(std::string_view text, std::string_view token,
                         std::string_view replacement) {
    // An empty token occurs nowhere.
    const std::size_t at = token.empty() ? std::string_view::npos : text.find(token);
    if (at == std::string_view::npos)
        return std::string(text);
    std::string result;
    result.reserve(text.size() - token.size() + replacement.size());
    result.append(text.substr(0, at));
    result.append(replacement);
    result.append(text.substr(at + token.size()));
    return result;
}

std::string SubstituteParameters(std::string_view line, const ParameterFields& fields,
                                 const ParameterValues& values) {
    const std::string a = fields.FieldText(Field::Edita);
    const std::string b = fields.FieldText(Field::Editb);
    const std::string c = fields.FieldText(Field::Editc);
    const std::string d = std::to_string(values.ValueD);
    const std::string e = fields.FieldText(Field::Edite);
    const std::string f = fields.FieldText(Field::Editf);

    // "=a" to "=f" first, then "=-a" to "=-f", each on the result of the one before.
    const std::string* texts[] = {&a, &b, &c, &d, &e, &f};
    std::string result(line);
    for (const std::string_view sign : {"=", "=-"}) {
        char letter = 'a';
        for (const std::string* text : texts) {
            const std::string token = std::string(sign) + letter++;
            result = ReplaceFirst(result, token, std::string(sign) + *text);
        }
    }
    return result;
}

}  // namespace tarkelo
