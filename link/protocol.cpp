#include "link/protocol.h"
