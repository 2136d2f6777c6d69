#include "../Internal.h"
#include "Lib/Internal.h"
#include "Lib/tests/FakeThing.h"
