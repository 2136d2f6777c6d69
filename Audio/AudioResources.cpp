/*
 * Registers the audio resources once, through a global function because Q_INIT_RESOURCE doesn't
 * work inside a namespace.
 */
#include "Audio/AudioResources.h"

#include <QtCore/qglobal.h>

static void registerAudioResources()
{
    Q_INIT_RESOURCE(audio);
}

namespace orvane {

void initAudioResources()
{
    static const bool done = (registerAudioResources(), true);
    Q_UNUSED(done);
}

} // namespace orvane
