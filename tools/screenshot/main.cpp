// tarkelo-screenshot OUT.png: renders the main window as it looks right after start-up, once the
// first tick has shown the job editor, with the settings file beside this tool's executable (at
// the scale its Okno/Meritko asks for, as the program draws it).
// tarkelo-screenshot --production OUT.png RECORD: renders the production window on RECORD, in the
// locale's decimal mark.
#include <QApplication>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>

#include "production/production_window.h"
#include "settings/regional_format.h"
#include "settings/settings_path.h"
#include "settings/window_scale.h"
#include "shell/event_dispatcher.h"
#include "shell/main_window.h"

namespace {

int DrawProductionWindow(const QString& out, const std::string& record) {
    tarkelo::ProductionWindow window(record, tarkelo::RegionalNumberFormat());
    window.resize(1100, 780);
    window.show();
    // The chart lays itself out once the window is shown.
    QTimer::singleShot(300, &window, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    if (!window.grab().save(out, "PNG")) {
        QTextStream(stderr) << "cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    tarkelo::ChooseEventDispatcher();
    // Okno/Meritko of the settings file scales the window as it does the program's.
    if (const tarkelo::Result<void> scaled = tarkelo::ApplyWindowScale(tarkelo::SettingsPath());
        !scaled)
        QTextStream(stderr) << QString::fromStdString(scaled.error()) << "\n";
    QApplication application(argc, argv);
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("--production"))
        return DrawProductionWindow(QString::fromLocal8Bit(argv[2]), argv[3]);
    if (argc != 2) {
        QTextStream(stderr) << "usage: tarkelo-screenshot OUT.png | --production OUT.png RECORD\n";
        return 2;
    }
    tarkelo::TForm1 form;
    form.show();
    // The first tick comes one tick interval after start-up and uncovers the editor.
    const int firstTick = form.Adapter().TickInterval() + 100;
    bool saved = false;
    QTimer::singleShot(firstTick, &form, [&] {
        saved = form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
        QCoreApplication::quit();
    });
    application.exec();
    if (!saved) {
        QTextStream(stderr) << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
