#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "port/port_choices.h"

class QCompleter;
class QLineEdit;
class QStandardItemModel;

namespace tarkelo {

// Helps the operator find the machine's port in the narrow "Port:" field without changing what
// the field is: a text field whose text "Zmenit" stores. It offers the serial ports present as a
// completion list when the operator types or presses Down (read afresh each time, as adapters come
// and go), each with its description, and its tooltip shows the whole stored name and the device
// that name opens.
class PortField : public QObject {
  public:
    // `present` lists the ports to offer; the program passes ListPortChoices of PresentPorts.
    PortField(QLineEdit& edit, std::function<std::vector<PortChoice>()> present);

    // The ports offered now, as the completion list holds them.
    QStandardItemModel& Choices() { return *model_; }
    QCompleter& Completer() { return *completer_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Refresh();
    void UpdateToolTip();

    QLineEdit& edit_;
    std::function<std::vector<PortChoice>()> present_;
    QStandardItemModel* model_;
    QCompleter* completer_;
};

// The ports the program offers: by-id links first, then ttyUSB, ttyACM and ttyS.
std::vector<PortChoice> PresentPortChoices();

}  // namespace tarkelo
