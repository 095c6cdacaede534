/*
 * Sets QT_NO_GLIB for this process; a value already there, even empty, stays.
 */
#include "shell/event_dispatcher.h"

#include <QByteArray>
#include <QtGlobal>

namespace tarkelo {

void ChooseEventDispatcher() {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
}

}  // namespace tarkelo
