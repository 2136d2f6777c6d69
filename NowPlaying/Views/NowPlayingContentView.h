#pragma once

#include "OrvaneCore/HUDEnvironment.h"
#include "OrvaneCore/WindowPreferences.h"
#include "ZaverAzo/NotchEnvironment.h"

#include <QWidget>

#include <vector>

namespace orvane {

// A now-playing view as a screen's HUD window holds it, in the notch or as a
// classic panel. It owns its model, made for its screen when the view is
// made, and the model goes with it. It reads the HUD environment it is
// handed and tells, through changed(), when what it asks of its window (to
// be shown or to go after a delay), its size or its hide actions change.
class NowPlayingContentView : public QWidget {
    Q_OBJECT
public:
    explicit NowPlayingContentView(QWidget *parent = nullptr) : QWidget(parent) {}

    virtual void setEnvironment(const HUDEnvironment &environment) = 0;
    virtual WindowVisibilityPreference::Key windowVisibility() const = 0;
    // What the notch panel runs when the user closes it.
    virtual std::vector<NotchHideAction> hideActions() const { return {}; }
    // The size it shows now: its place below the notch or on the screen.
    virtual QSize contentSize() const = 0;
    // contentSize() moves on the view's own springs, frame by frame: what
    // holds the view follows it as it is instead of springing after it.
    virtual bool sizeIsMoving() const { return false; }
    // What of the view is drawn on, in its own coordinates; withShadow: its
    // soft shadow too, which only a compositing manager can show.
    virtual QRegion drawnShape(bool withShadow) const
    {
        Q_UNUSED(withShadow);
        return QRegion(rect());
    }

signals:
    void changed();
};

} // namespace orvane
