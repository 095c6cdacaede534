// Okno/Meritko, the window's scale: the values read with either decimal mark, the ones refused
// and why, and the toolkit's variable it sets unless the environment already has one.
#include "settings/window_scale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "scoped_environment.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using testing::ScopedEnvironment;
using testing::TempDir;
using testing::WriteBytes;

TEST(WindowScale, ValuesReadWithEitherMarkAndWithinTheRange) {
    struct Case {
        const char* text;
        std::optional<double> scale;  // nothing: refused
        const char* why;              // a part of the refusal
    };
    const Case cases[] = {
        {"1.5", 1.5, ""},
        {"1,5", 1.5, ""},
        {"2", 2.0, ""},
        {"0,5", 0.5, ""},  // both ends belong to the range
        {"4", 4.0, ""},
        {"1.25e0", 1.25, ""},
        {"0,49", std::nullopt, "mimo rozsah"},
        {"4.01", std::nullopt, "mimo rozsah"},
        {"0", std::nullopt, "mimo rozsah"},
        {"-1,5", std::nullopt, "mimo rozsah"},
        {"1e999", std::nullopt, "mimo rozsah"},  // beyond the double range
        {"velky", std::nullopt, "neni cislo"},
        {"1,5x", std::nullopt, "neni cislo"},
        {"1,5,0", std::nullopt, "neni cislo"},
        {"150%", std::nullopt, "neni cislo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<double> scale = ParseWindowScale(c.text);
        ASSERT_EQ(scale.ok(), c.scale.has_value()) << (scale ? "" : scale.error());
        if (c.scale) {
            EXPECT_DOUBLE_EQ(*scale, *c.scale);
        } else {
            EXPECT_NE(scale.error().find(c.why), std::string::npos) << scale.error();
            EXPECT_NE(scale.error().find(c.text), std::string::npos) << scale.error();
        }
    }
}

TEST(WindowScale, TheKeyInTheFileSetsTheToolkitsScaleUnlessTheEnvironmentHasOne) {
    TempDir folder;
    const std::string path = folder.File("Setup.ini");
    ScopedEnvironment unset("QT_SCALE_FACTOR", "");
    const auto applied = [&](const std::string& ini) -> std::string {
        WriteBytes(path, ini);
        setenv("QT_SCALE_FACTOR", "", 1);
        const Result<void> result = ApplyWindowScale(path);
        const char* value = std::getenv("QT_SCALE_FACTOR");
        return (result ? std::string() : "failed: " + result.error()) + "|" + value;
    };
    EXPECT_EQ(applied("[Okno]\r\nMeritko=1,5\r\n"), "|1.5");
    EXPECT_EQ(applied("[okno]\nmeritko = 2.25\n"), "|2.25");
    // No key, an empty one, or no file: the window keeps its own size.
    EXPECT_EQ(applied("[Serial]\nCom=COM1\n"), "|");
    EXPECT_EQ(applied("[Okno]\nMeritko=\n"), "|");
    EXPECT_EQ(applied("[Okno]\nMeritko=9\n"),
              "failed: " + path +
                  ": [Okno] Meritko \"9\" je mimo rozsah 0,5 az 4, okno zustava v puvodni "
                  "velikosti.|");
    std::remove(path.c_str());
    EXPECT_TRUE(ApplyWindowScale(path).ok());

    // A factor given for this one start wins over the file, even where the file's is bad.
    for (const char* ini : {"[Okno]\nMeritko=1,5\n", "[Okno]\nMeritko=x\n"}) {
        WriteBytes(path, ini);
        ScopedEnvironment given("QT_SCALE_FACTOR", "3");
        EXPECT_TRUE(ApplyWindowScale(path).ok()) << ini;
        EXPECT_STREQ(std::getenv("QT_SCALE_FACTOR"), "3") << ini;
    }
}

}  // namespace
}  // namespace tarkelo
