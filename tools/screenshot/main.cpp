// tarkelo-screenshot OUT.png: renders the main window as it looks right after start-up, once the
// first tick has shown the job editor, with the settings file beside this tool's executable.
#include <QApplication>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>

#include "shell/event_dispatcher.h"
#include "shell/main_window.h"

int main(int argc, char* argv[]) {
    tarkelo::ChooseEventDispatcher();
    QApplication application(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: tarkelo-screenshot OUT.png\n";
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
