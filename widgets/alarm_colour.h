#pragma once

#include <QColor>

namespace tarkelo {

// What calls for the operator's attention is drawn in this red: the status line's alarm fields
// and a motor that answers Error or Busy.
inline QColor AlarmColour() {
    return QColor(255, 0, 0);
}

}  // namespace tarkelo
