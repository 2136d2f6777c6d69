#include "Group/Inner/Hidden.h"
