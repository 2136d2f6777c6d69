#pragma once

#include "Platform/SettingsOpener/SettingsOpener.h"

#include <algorithm>
#include <vector>

namespace orvane {

// Remembers the panes it was asked to open, in order; the panes in missing
// are ones the desktop doesn't have.
class FakeSettingsOpener final : public SettingsOpener {
public:
    void open(SettingsPane pane) override { opened.push_back(pane); }
    bool canOpen(SettingsPane pane) const override
    {
        return std::find(missing.begin(), missing.end(), pane) == missing.end();
    }
    std::vector<SettingsPane> opened;
    std::vector<SettingsPane> missing;
};

} // namespace orvane
