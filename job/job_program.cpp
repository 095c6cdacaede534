#include "job/job_program.h"
