/*
 * Declares one function, so including sources needn't see its body.
 */
#pragma once

int internalValue();
