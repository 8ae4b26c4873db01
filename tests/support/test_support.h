#pragma once
// Helpers of the analysis library's tests.
#include <memory>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "tests/support/crank_file.h"
#include "tests/support/log_capture.h"


