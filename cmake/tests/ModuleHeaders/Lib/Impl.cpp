/*
 * Supplies the single definition of the function Internal.h declares, always 1.
 */
#include "Internal.h"
#include "Lib/Api.h"

int internalValue()
{
    return 1;
}
