// The window as an operator drives a batch, for the tests that kill it: it continues an
// interrupted run when offered ("Pokracovat", then "Pauza" once the port is open), else presses
// "Start"; it prints the offer's text and ends when the run is done. Run: batch_probe SETUP_INI
// [ORDER], ORDER loaded at start-up as --order loads it (the run is then made for it).
// With TARKELO_CRASH_AT_DURABLE_WRITE set it ends by printing how many durable writes it made.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/durable_write.h"
#include "port/com_port.h"
#include "shell/form_adapter.h"
#include "shell/main_window.h"

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: batch_probe SETUP_INI [ORDER]\n");
        return 2;
    }
    QApplication application(argc, argv);
    int status = 0;
    {
        tarkelo::FormOptions options = tarkelo::ProgramFormOptions(argv[1]);
        if (argc == 3)
            options.startOrder = argv[2];
        tarkelo::TForm1 form(std::move(options));
        enum class Step { Waiting, Continued, Running } step = Step::Waiting;
        int polls = 0;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->objectName() == QStringLiteral("ContinueBox")) {
                std::printf("OFFER %s\n", box->text().toUtf8().replace('\n', ' ').constData());
                std::fflush(stdout);
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == QStringLiteral("Pokracovat"))
                        button->click();
                }
                step = Step::Continued;
                return;
            }
            if (!form.ComPort().Connected() || ++polls < 10)
                return;  // the first round of polls has gone out
            const auto button = [&](const char* name) {
                return form.findChild<QPushButton*>(QString::fromLatin1(name));
            };
            if (step == Step::Waiting) {
                button("Button4")->click();
                step = Step::Running;
            } else if (step == Step::Continued) {
                button("Button5")->click();
                step = Step::Running;
            } else if (form.Adapter().StartEnabled() && form.Adapter().Selection() == -1) {
                std::printf("DONE\n");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
        });
        form.show();
        driver.start();
        status = application.exec();
    }
    // Counted to the end: the window's own writes as it closes too.
    if (std::getenv("TARKELO_CRASH_AT_DURABLE_WRITE") != nullptr)
        std::printf("WRITES %ld\n", tarkelo::DurableWritesDone());
    return status;
}
