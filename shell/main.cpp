// tarkelo: the operator's program. It reads no arguments; everything it keeps is in Setup.ini
// beside the executable.
#include <QApplication>

#include "shell/main_window.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    tarkelo::TForm1 form;
    form.show();
    return application.exec();
}
