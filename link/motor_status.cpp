/*
 * Maps a motor state to display text, returned as a view of a string literal that stays valid
 * throughout the program.
 */
#include "link/motor_status.h"

namespace tarkelo {

std::string_view MotorStatusName(MotorStatus status) {
    // Without a default label, compilers can warn about an unhandled enumerator.
    switch (status) {
        case MotorStatus::TimeOut:
            return "TimeOut";
        case MotorStatus::OK:
            return "OK";
        case MotorStatus::Busy:
            return "Busy";
        case MotorStatus::Error:
            return "Error";
        case MotorStatus::NA:
            return "N/A";
    }
    return "TimeOut";  // no other value is ever stored
}

}  // namespace tarkelo
