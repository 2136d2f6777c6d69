#pragma once

#include "OrvaneCore/AppStatusView.h"

namespace orvane {

// Whether Lunar runs, as the event-source settings show it.
class LunarStatusView : public AppStatusView {
    Q_OBJECT
public:
    explicit LunarStatusView(QWidget *parent = nullptr, Workspace &workspace = Workspace::shared());
};

} // namespace orvane
