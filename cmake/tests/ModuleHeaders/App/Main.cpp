// Each include below is one case of the header check's own test.
#include "Lib/Api.h"
#include "Lib/tests/FakeThing.h"
#include "Open/Anything.h"

#include "Lib/Internal.h"

#include "../Lib/Internal.h"

#include "Inner/Hidden.h"

#include <Lib/Internal.h>

#include "Missing.h"
#include <vector>
