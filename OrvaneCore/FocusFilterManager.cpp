/*
 * Creates the shared Focus switches on first use and never destroys them.
 */
#include "OrvaneCore/FocusFilterManager.h"

namespace orvane {

FocusFilterManager &FocusFilterManager::shared()
{
    static FocusFilterManager *instance = new FocusFilterManager();
    return *instance;
}

} // namespace orvane
