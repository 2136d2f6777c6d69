/*
 * Holds the onboarding view in a window that fades in on its first show and fades out before it
 * closes. A close request is first refused and starts the fade, whose end sets m_closing and
 * closes again, this time for real. showOnboarding() keeps at most one such window of its own and
 * reuses it while it exists.
 */
#include "Orvane/Onboarding/OnboardingWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvane {

namespace {
// Turns null by itself when the closed window is deleted, so the next showOnboarding() makes a new
// one.
QPointer<OnboardingWindow> g_window;
} // namespace

OnboardingWindow::OnboardingWindow(PermissionsManager &permissions)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_view(new OnboardingView(permissions, this))
{
    setObjectName(QStringLiteral("OnboardingWindow"));
    setWindowTitle(QCoreApplication::translate("Orvane", "Welcome to Orvane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFixedSize(OnboardingView::pageWidth, OnboardingView::pageHeight);
    // Quit is sent to the application object, not to this window, so only a filter on qApp sees
    // it.
    qApp->installEventFilter(this);
}

bool OnboardingWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Quitting asks every window to close first and gives up if one holds
    // back: no fade then.
    if (watched == qApp && event->type() == QEvent::Quit)
        m_closing = true;
    return QWidget::eventFilter(watched, event);
}

OnboardingWindow *OnboardingWindow::make(PermissionsManager &permissions)
{
    auto *window = new OnboardingWindow(permissions);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    return window;
}

QVariantAnimation *OnboardingWindow::fade() const
{
    return m_fade && m_fade->state() == QAbstractAnimation::Running ? m_fade.data() : nullptr;
}

void OnboardingWindow::startFade(double from, double to, int duration)
{
    // Deleting a running fade also drops its finished connection, so a replaced one can't close
    // the window later.
    delete m_fade.data();
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(from);
    m_fade->setEndValue(to);
    m_fade->setDuration(duration);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setWindowOpacity(v.toDouble()); });
    m_fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void OnboardingWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return; // already on screen: only brought forward
    m_shownOnce = true;
    startFade(0, 1, showDuration);
}

void OnboardingWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        QWidget::closeEvent(event);
        return;
    }
    // Fade out first, then close for real.
    event->ignore();
    // Starts from the present opacity: closing halfway through the fade-in goes from 0.5 to 0
    // without a jump.
    startFade(windowOpacity(), 0, closeDuration);
    // Connected after the start, so closeDuration must stay above 0: a fade of no length would
    // finish inside startFade(), unheard, and the window would stay open.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        m_closing = true;
        close();
    });
}

void OnboardingWindow::mousePressEvent(QMouseEvent *event)
{
    // Measured from the frame, as move() places the frame: pressed at (500, 300) with the frame at
    // (400, 250), the offset is (100, 50), and a cursor at (520, 310) puts the window at (420,
    // 260).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void OnboardingWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

OnboardingWindow *showOnboarding()
{
    if (!g_window) {
        g_window = OnboardingWindow::make();
        // Set here and not in make(), so a window made directly isn't deleted on closing.
        g_window->setAttribute(Qt::WA_DeleteOnClose);
        g_window->view()->logger().notice(QStringLiteral("Showing onboarding"));
    }
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

OnboardingWindow *onboardingWindow()
{
    return g_window;
}

} // namespace orvane
