#pragma once

#include "Async/Stream.h"

#include <QObject>

namespace orvane {

// The four switches of the app's Focus filter, all on at launch. Kept in
// memory only; the filter writes all four each time it is applied.
class FocusFilterManager : public QObject {
    Q_OBJECT
public:
    FocusFilterManager() = default;
    static FocusFilterManager &shared();

    Published<bool> showNowPlaying{true};
    Published<bool> showVolume{true};
    Published<bool> showBrightness{true};
    Published<bool> showKeyboardBrightness{true};
};

} // namespace orvane
