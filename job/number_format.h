#pragma once

namespace tarkelo {

// The regional decimal separator used to read and write real numbers. The program takes it from
// the user's locale; tests and the dry run set it explicitly.
struct NumberFormat {
    char decimalSeparator = ',';
};

}  // namespace tarkelo
