#pragma once

#include "Platform/NativeOSD/NativeHUDHandler.h"

#include <QStringList>

namespace orvane {

// Remembers every call, in order ("hide", "unhide").
class RecordingOSDHandler final : public NativeHUDHandler {
public:
    void hide() override { calls << QStringLiteral("hide"); }
    void unhide() override { calls << QStringLiteral("unhide"); }

    QStringList calls;
};

} // namespace orvane
