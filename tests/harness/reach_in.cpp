// Compiled with the include directories that the harness gives its users:
// the front door must be found, an internal header must not.
#if REACH_IN
#include "report/run_session.h"
#else
#include "kiv/harness.h"
#endif
