#pragma once

#include "Platform/SettingsOpener/SettingsOpener.h"

#include <vector>

namespace orvane {

// Remembers the panes it was asked to open, in order.
class FakeSettingsOpener final : public SettingsOpener {
public:
    void open(SettingsPane pane) override { opened.push_back(pane); }
    std::vector<SettingsPane> opened;
};

} // namespace orvane
