#pragma once

#include "Lib/Internal.h"
