/*
 * Asks Qt for the system locale's decimal point and narrows it to the single char that
 * NumberFormat holds.
 */
#include "settings/regional_format.h"

#include <QLocale>

namespace tarkelo {

NumberFormat RegionalNumberFormat() {
    NumberFormat format;
    const QString separator = QLocale::system().decimalPoint();
    if (separator.size() == 1 && separator.at(0).unicode() < 0x100) {
        format.decimalSeparator = char(separator.at(0).unicode());
    }
    return format;
}

}  // namespace tarkelo
