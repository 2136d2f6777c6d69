/*
 * Opens the single settings window or brings the existing one forward, and ties the HUD edit mode
 * to the window's life.
 */
#include "Orvane/Settings/SettingsScene.h"

#include "Orvane/Support/AcknowledgementsWindow.h"

namespace orvane {

SettingsScene::SettingsScene(Published<std::optional<HUDKind>> &editMode) : m_editMode(editMode) {}

SettingsScene::~SettingsScene()
{
    // Destroying the window runs the handler that clears the edit mode, so the referenced value
    // must still exist here.
    delete m_window.data();
}

void SettingsScene::open()
{
    // The QPointer turns null once a closed window is deleted, so the next call builds a new one.
    if (!m_window) {
        Published<std::optional<HUDKind>> *editMode = &m_editMode;
        m_window = new SettingsSplitView([editMode](std::optional<HUDKind> kind) { *editMode = kind; });
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(m_window, &QObject::destroyed, [editMode] {
            *editMode = std::nullopt;
            AcknowledgementsWindow::close();
        });
    }
    logger().notice(QStringLiteral("Showing the settings window on %1").arg(title(m_window->selection())));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace orvane
