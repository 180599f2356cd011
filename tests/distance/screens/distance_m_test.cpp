#include "distance/screens/distance_c.h"
#include "tool_fixture.h"
