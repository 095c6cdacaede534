// The tick slider below what the serial line lets the motors answer at the port's baud rate: the
// status line says so in red, and the tick period stays as set.
#include <QSlider>
#include <algorithm>
#include <string>

#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

TEST(TickLimitStatus, ASliderBelowTheLinesLimitIsNamedInRed) {
    struct Case {
        const char* baud;  // the settings file's, none for the port's default
        int position;
        const char* alarm;  // none while the period is long enough
    };
    const Case cases[] = {
        {nullptr, 1, "Pauza 10 ms je kratsi nez odpoved motoru pri 4800 Bd (nejmene 30 ms)"},
        {nullptr, 2, "Pauza 20 ms je kratsi nez odpoved motoru pri 4800 Bd (nejmene 30 ms)"},
        {nullptr, 3, nullptr},
        {"9600", 1, "Pauza 10 ms je kratsi nez odpoved motoru pri 9600 Bd (nejmene 20 ms)"},
        {"9600", 2, nullptr},
        {"2400", 4, "Pauza 40 ms je kratsi nez odpoved motoru pri 2400 Bd (nejmene 50 ms)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.baud ? c.baud : "default") + " at " +
                     std::to_string(c.position));
        TempDir folder;
        QByteArray settings =
            "[Serial]\nCom=COM" + folder.Path(QStringLiteral("no-port")).toUtf8() + "\n";
        if (c.baud != nullptr)
            settings += QByteArray("BaudRate=") + c.baud + "\n";
        folder.Write(QStringLiteral("Setup.ini"), settings);
        auto form = MakeForm(folder);
        form->show();
        Control<QSlider>(*form, "TrackBar1")->setValue(c.position);
        EXPECT_EQ(form->Engine().TickInterval(), c.position * 10);  // the run is not changed
        form->UpdateStatus();
        const auto& fields = form->StatusBar().StatusLabel()->Fields();
        const auto limit = std::find_if(fields.begin(), fields.end(), [](const StatusField& f) {
            return f.text.find("je kratsi nez odpoved motoru") != std::string::npos;
        });
        if (c.alarm == nullptr) {
            EXPECT_EQ(limit, fields.end()) << limit->text;
        } else {
            ASSERT_NE(limit, fields.end());
            EXPECT_EQ(limit->text, c.alarm);
            EXPECT_TRUE(limit->alarm);
        }
    }
}

}  // namespace
}  // namespace tarkelo::testing
