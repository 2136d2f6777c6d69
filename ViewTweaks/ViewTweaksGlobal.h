/*
 * Exports the marked symbols while the library is built and imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(VIEWTWEAKS_BUILDING)
#define VIEWTWEAKS_EXPORT Q_DECL_EXPORT
#else
#define VIEWTWEAKS_EXPORT Q_DECL_IMPORT
#endif
