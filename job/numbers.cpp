#include "job/numbers.h"
