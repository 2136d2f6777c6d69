#pragma once

#include "Platform/ScreenBrightness/ScreenBrightness.h"

#include <map>
#include <vector>

namespace orvane {

// Displays whose brightness lives in memory, for tests. Every set and change
// asked for is recorded, refused or not; changes are continuous (no steps).
class InMemoryScreenBrightness final : public ScreenBrightness {
public:
    struct Request {
        enum Kind {
            set,
            change
        };
        DisplayID display = 0;
        Kind kind = set;
        float value = 0;
        bool operator==(const Request &) const;
    };

    void addDisplay(DisplayID display, float level, bool canChange = true);
    void removeDisplay(DisplayID display);
    // While off, reads of the display give none (the level stays).
    void setReadable(DisplayID display, bool readable);
    // A change made elsewhere, announced as the system would.
    void changeElsewhere(DisplayID display, float level);
    const std::vector<Request> &requests() const { return m_requests; }
    // What obstacles() says; each call announces a change of reach, as does
    // setCanChange().
    void setObstacles(QList<BrightnessObstacle> obstacles);
    void setCanChange(DisplayID display, bool canChange);

    bool canChange(DisplayID display) const override;
    std::optional<float> brightness(DisplayID display) const override;
    bool setBrightness(DisplayID display, float level) override;
    bool changeBrightness(DisplayID display, float delta) override;
    Stream<BrightnessChange> changes() const override { return m_changes.stream(); }
    QList<BrightnessObstacle> obstacles() const override { return m_obstacles; }
    Stream<std::monostate> reachChanges() const override { return m_reach.stream(); }

private:
    struct Display {
        float level = 0;
        bool canChange = true;
        bool readable = true;
    };
    bool apply(DisplayID display, std::optional<double> level);

    std::map<DisplayID, Display> m_displays;
    std::vector<Request> m_requests;
    Channel<BrightnessChange> m_changes;
    QList<BrightnessObstacle> m_obstacles;
    Channel<std::monostate> m_reach;
};

} // namespace orvane
