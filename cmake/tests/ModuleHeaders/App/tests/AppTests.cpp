#include "Lib/Internal.h"
