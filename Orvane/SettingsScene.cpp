/*
 * Keeps at most one settings window, built by open() when none exists; closing deletes it, which
 * nulls the QPointer and lets the next open() build another.
 */
#include "Orvane/SettingsScene.h"

#include "Orvane/AcknowledgementsWindow.h"
#include "Orvane/AppDelegate.h"

namespace orvane {

SettingsScene::SettingsScene(AppDelegate &delegate) : m_delegate(delegate) {}

SettingsScene::~SettingsScene()
{
    // Does nothing if the window was never opened or is already gone.
    delete m_window.data();
}

void SettingsScene::open()
{
    if (!m_window) {
        // The callbacks check this guarded pointer, so a call after the delegate's end is ignored.
        QPointer<AppDelegate> delegate(&m_delegate);
        m_window = new SettingsSplitView([delegate](std::optional<HUDKind> kind) {
            if (delegate)
                delegate->editMode = kind;
        });
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(m_window, &QObject::destroyed, &m_delegate, [delegate] {
            if (delegate)
                delegate->editMode = std::nullopt;
            AcknowledgementsWindow::close();
        });
    }
    logger().notice(QStringLiteral("Showing the settings window on %1").arg(title(m_window->selection())));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace orvane
