#include "job/job_file.h"
