#pragma once

#include <QString>
#include <string>

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;

class QPushButton;
class QSlider;
class QTimer;
class QWidget;

namespace tarkelo {

class JobEditor;

class LampShape;
class LogListView;
class RunningListView;
class StateLabel;

// Every control of the main window, named as in the window's code.
struct FormControls {
    // "COM port": link lamp, port number and "Zmenit".
    QGroupBox* GroupBox6 = nullptr;
    LampShape* Shape1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    // "Stav motoru:": the motor state labels 5, 7 and 9 with their captions.
    QGroupBox* GroupBox5 = nullptr;
    QLabel* Label4 = nullptr;
    StateLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    StateLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    StateLabel* Label9 = nullptr;
    // "Ovladani": the run controls.
    QGroupBox* GroupBox4 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    // "Program": the job editor, the running list on top of it, "Nacist" and "Ulozit".
    QGroupBox* GroupBox3 = nullptr;
    JobEditor* Memo1 = nullptr;
    RunningListView* ListBox1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    // "Parametry": the cycle count and the machine parameters.
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* Edita = nullptr;
    QLabel* Label12 = nullptr;
    QLineEdit* Editb = nullptr;
    QLabel* Label13 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLabel* Label15 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLabel* Label14 = nullptr;
    QLineEdit* Editc = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Editd = nullptr;
    QLabel* Label16 = nullptr;
    QLineEdit* Edite = nullptr;
    QLabel* Label17 = nullptr;
    QLineEdit* Editf = nullptr;
    // "Detail": the communication log and the tick period.
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    LogListView* ListBox2 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label18 = nullptr;
    QSlider* TrackBar1 = nullptr;
    // Components without a place.
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
};

// Creates every control on the form with its place, size, text, initial state and tab order, the
// places multiplied by scale. Binds no handler and starts no timer.
FormControls BuildFormControls(QWidget& form, qreal scale, qreal dotsPerInch);

// Runs a job file dialog ("Nacist", "Ulozit") modally: it opens in the folder of `lastPath` (the
// job file last loaded or saved) with its name in the name field, selected, or with the field
// empty when there is none; the filter is "*.txt" again. No popup of it is left over the window
// afterwards. Returns the dialog's result.
int ExecJobFileDialog(QFileDialog& dialog, const std::string& lastPath);

}  // namespace tarkelo
