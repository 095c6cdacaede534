/*
 * Follows the parameter texts from the window's fields to the job lines they end up in.
 * RecomputeParameters reads Edita, Editb, Edit4 and Edit6, stores three integers in
 * ParameterValues and writes tidied or derived texts back to Edit4, Edit6, Editc and Editd.
 * SubstituteParameters puts the field texts into a line, except for d, which it takes from ValueD,
 * so recomputing has to come first for c and d to be current. FakeFields replaces the window with
 * a map, and each case builds its own, so no state carries over.
 */
#include "job/parameters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/error.h"

namespace tarkelo {
namespace {

// The parameter fields with the texts they have when the window is created.
class FakeFields : public ParameterFields {
  public:
    std::map<Field, std::string> texts{
        {Field::Edit2, "10"},  {Field::Edita, "100"},  {Field::Editb, "100"},
        {Field::Edit4, "100"}, {Field::Edit6, "1,33"}, {Field::Editc, "100"},
        {Field::Editd, "100"}, {Field::Edite, "100"},  {Field::Editf, "100"},
    };

    // at() throws for a field missing from the map, so the preset texts must cover each field that
    // is read.
    std::string FieldText(Field field) const override { return texts.at(field); }
    void SetFieldText(Field field, std::string_view text) override {
        texts[field] = std::string(text);
    }
};

struct RecomputeCase {
    const char* name;
    std::string edita, editb, edit4, edit6;
    char separator;
    std::int32_t valueA, valueB, valueD;
    std::string newEdit4, newEdit6, newEditc, newEditd;
};

TEST(RecomputeParametersTest, DerivesValuesAndNormalisesFields) {
    // Editc receives Edit4 times Edit6 rounded to an integer, with halves going to the even
    // neighbour: 5 x 0.5 = 2.5 gives 2, 7 x 0.5 = 3.5 gives 4. The product uses the number as
    // read, not the 15-digit text written back to Edit6: 3 x 0.833333333333333 would give 2
    // instead of 3. A text that is no number counts as 0, so "1e2" in the integer field Edit4
    // makes c 0. In these cases ValueD equals the number read from Edita.
    const RecomputeCase cases[] = {
        {"defaults", "100", "100", "100", "1,33", ',', 100, 100, 100, "100", "1,33", "133", "100"},
        {"half to even down", "1", "2", "5", "0,5", ',', 1, 2, 1, "5", "0,5", "2", "1"},
        {"half to even up", "1", "2", "7", "0,5", ',', 1, 2, 1, "7", "0,5", "4", "1"},
        {"half odd rounds up", "1", "2", "3", "0,5", ',', 1, 2, 1, "3", "0,5", "2", "1"},
        {"negative half to even", "1", "2", "-7", "0,5", ',', 1, 2, 1, "-7", "0,5", "-4", "1"},
        {"point where comma is regional", "100", "100", "100", "1.33", ',', 100, 100, 100, "100",
         "1,33", "133", "100"},
        {"comma where point is regional", "100", "100", "100", "1,33", '.', 100, 100, 100, "100",
         "1.33", "133", "100"},
        {"point as regional separator", "100", "100", "100", "1.33", '.', 100, 100, 100, "100",
         "1.33", "133", "100"},
        {"leading blank", "100", "100", " 100", "1,33", ',', 100, 100, 100, "100", "1,33", "133",
         "100"},
        {"plus sign", "100", "100", "+100", "1,33", ',', 100, 100, 100, "100", "1,33", "133",
         "100"},
        {"exponent is no integer", "100", "100", "1e2", "1,33", ',', 100, 100, 100, "0", "1,33",
         "0", "100"},
        {"hexadecimal delka", "100", "100", "$10", "1,33", ',', 100, 100, 100, "16", "1,33", "21",
         "100"},
        {"a is no number", "12abc", "100", "100", "1,33", ',', 0, 100, 0, "100", "1,33", "133",
         "0"},
        {"empty fields", "", "", "", "", ',', 0, 0, 0, "0", "0", "0", "0"},
        {"K1 normalised", "1", "1", "10", " 1,50e0 ", ',', 1, 1, 1, "10", "1,5", "15", "1"},
        {"K1 underflows to zero", "1", "1", "10", "1e-400", ',', 1, 1, 1, "10", "0", "0", "1"},
        // The product is kept in extended precision: in double precision 5 x 0.1 and
        // 3 x 0.8333333333333334 round to the halves 0.5 and 2.5, which go to the even 0 and 2.
        {"extended product above half", "1", "1", "5", "0,1", ',', 1, 1, 1, "5", "0,1", "1", "1"},
        {"extended product above 2.5", "1", "1", "3", "0,8333333333333334", ',', 1, 1, 1, "3",
         "0,833333333333333", "3", "1"},
        {"largest delka", "1", "1", "2147483647", "2", ',', 1, 1, 1, "2147483647", "2",
         "4294967294", "1"},
        {"just below 2^63", "1", "1", "2147483647", "4294967296", ',', 1, 1, 1, "2147483647",
         "4294967296", "9223372032559808512", "1"},
        {"exactly -2^63", "1", "1", "-2147483648", "4294967296", ',', 1, 1, 1, "-2147483648",
         "4294967296", "-9223372036854775808", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFields fields;
        fields.texts[Field::Edita] = c.edita;
        fields.texts[Field::Editb] = c.editb;
        fields.texts[Field::Edit4] = c.edit4;
        fields.texts[Field::Edit6] = c.edit6;
        // None of the cases expects -1, so a value left unset shows up as a failure.
        ParameterValues values{-1, -1, -1};

        RecomputeParameters(fields, values, NumberFormat{c.separator});

        EXPECT_EQ(values.ValueA, c.valueA);
        EXPECT_EQ(values.ValueB, c.valueB);
        EXPECT_EQ(values.ValueD, c.valueD);
        EXPECT_EQ(fields.texts[Field::Edit4], c.newEdit4);
        EXPECT_EQ(fields.texts[Field::Edit6], c.newEdit6);
        EXPECT_EQ(fields.texts[Field::Editc], c.newEditc);
        EXPECT_EQ(fields.texts[Field::Editd], c.newEditd);
        // The texts the tokens use stay as typed.
        EXPECT_EQ(fields.texts[Field::Edita], c.edita);
        EXPECT_EQ(fields.texts[Field::Editb], c.editb);
    }
}

TEST(RecomputeParametersTest, OverflowStopsAtTheFailingStep) {
    struct OverflowCase {
        const char* name;
        std::string edit4, edit6;
        // Texts of Edit4 and Edit6 afterwards: steps 6 and 7 are done only when step 5 passed.
        std::string afterEdit4, afterEdit6;
    };
    // The first case fails before either field is rewritten, so Edit4 keeps even its leading
    // blank. In the second the texts are already tidied when 100 x 1e300 proves too big for 64
    // bits. In the third the product is exactly 2^63, one more than the largest signed 64-bit
    // value, whereas -2^63 still fits.
    const OverflowCase cases[] = {
        {"K1 beyond double (step 5)", " 100", "1e400", " 100", "1e400"},
        {"c beyond 64 bits (step 8)", " 100", "1e300", "100", "1E300"},
        {"c just beyond 2^63 (step 8)", "-2147483648", "-4294967296", "-2147483648", "-4294967296"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFields fields;
        fields.texts[Field::Edita] = "7";
        fields.texts[Field::Editb] = "8";
        fields.texts[Field::Edit4] = c.edit4;
        fields.texts[Field::Edit6] = c.edit6;
        // Marker texts that no calculation could produce, so a write to either field is noticed.
        fields.texts[Field::Editc] = "old c";
        fields.texts[Field::Editd] = "old d";
        ParameterValues values{-1, -1, -1};

        try {
            RecomputeParameters(fields, values, NumberFormat{','});
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Floating point overflow");
        }

        // Steps 1 to 3 ran before the failure; steps 8 and 9 did not write their fields.
        EXPECT_EQ(values.ValueD, 7);
        EXPECT_EQ(values.ValueA, 7);
        EXPECT_EQ(values.ValueB, 8);
        EXPECT_EQ(fields.texts[Field::Edit4], c.afterEdit4);
        EXPECT_EQ(fields.texts[Field::Edit6], c.afterEdit6);
        EXPECT_EQ(fields.texts[Field::Editc], "old c");
        EXPECT_EQ(fields.texts[Field::Editd], "old d");
    }
}

TEST(ReplaceFirstTest, ReplacesOnlyTheFirstExactOccurrence) {
    struct Case {
        std::string text, token, replacement, expected;
    };
    // An empty token changes nothing, though a plain string find would match it at position 0. In
    // "aaa" the first "aa" becomes "a", and the resulting "aa" is not searched again. The last
    // expected text is split into two literals because "\xFFa" would be read as a single escape.
    const Case cases[] = {
        {"abcabc", "bc", "X", "aXabc"},
        {"abc", "x", "Y", "abc"},
        {"ABC", "b", "Y", "ABC"},
        {"abc", "", "Y", "abc"},
        {"", "a", "b", ""},
        {"aaa", "aa", "a", "aa"},
        {"abc", "abc", "", ""},
        {"word=aword", "=a", "=100", "word=100word"},
        {std::string("a\0b\0", 4), std::string("\0", 1), "-", std::string("a-b\0", 4)},
        {"\xE8\xE1=a", "\xE1=", "\xFF",
         "\xE8\xFF"
         "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\" token \"" + c.token + "\"");
        EXPECT_EQ(ReplaceFirst(c.text, c.token, c.replacement), c.expected);
    }
}

// Each token is replaced once per line, so of two "=a" only the first changes. Field texts go in
// as typed: "12abc" appears unchanged although RecomputeParameters would count it as 0.
TEST(SubstituteParametersTest, ReplacesTheTwelveTokensInOrder) {
    struct Case {
        std::string edita, editb, line, expected;
    };
    // c comes from Editc's text, d from ValueD (Editd's text is not used).
    const Case cases[] = {
        {"100", "200", "M1=a*M2=a*", "M1=100*M2=a*"},
        {"100", "200", "M1=-a*", "M1=-100*"},
        {"100", "200", "M1=A*", "M1=A*"},
        {"100", "200", "=a=b=c=d=e=f", "=100=200=300=400=500=600"},
        {"100", "200", "=-a=-b=-c=-d=-e=-f", "=-100=-200=-300=-400=-500=-600"},
        {"100", "200", "=f=e=d=c=b=a=-f=-a", "=600=500=400=300=200=100=-600=-100"},
        {"100", "200", "=a=-a=a", "=100=-100=a"},
        {"100", "200", "", ""},
        {"100", "200", "LOOP", "LOOP"},
        {"12abc", "200", "M1=a*", "M1=12abc*"},
        {" +5", "", "M1=a*M2=b*", "M1= +5*M2=*"},
        // A replacement holding a later token is replaced again; an earlier token is not.
        {"=b", "200", "=a", "==200"},
        {"x=-f", "200", "=a", "=x=-600"},
        {"100", "=a", "=b", "==a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        FakeFields fields;
        fields.texts[Field::Edita] = c.edita;
        fields.texts[Field::Editb] = c.editb;
        fields.texts[Field::Editc] = "300";
        fields.texts[Field::Editd] = "999";
        fields.texts[Field::Edite] = "500";
        fields.texts[Field::Editf] = "600";
        // ValueA and ValueB differ from the texts in Edita and Editb, and ValueD from the 999 in
        // Editd, so a replacement taken from the wrong source cannot match.
        const ParameterValues values{1, 2, 400};
        EXPECT_EQ(SubstituteParameters(c.line, fields, values), c.expected);
    }
}

// The value is pasted as text after the minus of "=-d", with no arithmetic: -5 gives "--5" and not
// "5".
TEST(SubstituteParametersTest, NegativeValueDIsWrittenWithItsSign) {
    FakeFields fields;
    const ParameterValues values{0, 0, -5};
    EXPECT_EQ(SubstituteParameters("M1=d*M2=-d*", fields, values), "M1=-5*M2=--5*");
}

}  // namespace
}  // namespace tarkelo
