#include "job/parameters.h"
