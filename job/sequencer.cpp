#include "job/sequencer.h"
