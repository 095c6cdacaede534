#pragma once

#include <QString>

class QLabel;

namespace tarkelo {

// Sets a label's caption; a label sizes itself to its text.
void SetLabelCaption(QLabel& label, const QString& caption);

}  // namespace tarkelo
