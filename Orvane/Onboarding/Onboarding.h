#pragma once

#include "Loggable/Loggable.h"
#include "Orvane/Settings/EventModeForm.h"
#include "Orvane/Settings/PushStack.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace orvane {

// The onboarding's pages, in no particular order; the flow visits them as
// nextPage says.
enum class OnboardingPage {
    title,
    style,
    styleNowPlaying,
    accessibility,
    done
};

// title → accessibility → style → styleNowPlaying → done; none after done.
std::optional<OnboardingPage> nextPage(OnboardingPage page);
// The page's name as the log says it.
QString name(OnboardingPage page);
// "Get Started" on the welcome page, "Next" on the others, none on done.
std::optional<QString> nextButtonTitle(OnboardingPage page);
// Onboarding runs at launch until it has been finished once.
bool shouldShowOnboarding();

inline const QColor onboardingAccentColor = QColor::fromRgbF(0.13563338f, 0.36578357f, 0.54812956f);
inline const QColor onboardingGradientEndColor = QColor::fromRgbF(0.15591556f, 0.2174356f, 0.52880657f);

// The welcome page: the app's icon (when there is one) over "Welcome to" and
// "Orvane", the second line in the accent gradient.
class TitleOnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit TitleOnboardingView(QWidget *parent = nullptr);
};

// "Pick your style": the HUD theme picker, or the now-playing style editor,
// under one title; switching shows the other subtitle and editor.
class ThemeOnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit ThemeOnboardingView(bool showNowPlaying, QWidget *parent = nullptr);
    bool showNowPlaying() const { return m_showNowPlaying; }
    void setShowNowPlaying(bool showNowPlaying);
    QLabel *subtitle() const { return m_subtitle; }
    PushStack *editor() const { return m_editor; }

private:
    bool m_showNowPlaying;
    QLabel *m_subtitle;
    PushStack *m_editor;
};

// "All Set!": the profile links the build sets, "Explore All Settings" and
// "Launch at Login".
class DoneOnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit DoneOnboardingView(QWidget *parent = nullptr);
    QPushButton *exploreSettings() const { return m_explore; }

private:
    QPushButton *m_explore;
};

// The onboarding: one page at a time, 600 × 570 points, and the next button
// in the bottom-trailing corner. It only goes forward; entering the closing
// page records that onboarding is finished. The next button follows what
// the page allows (only the event-mode page holds it back).
class OnboardingView : public QWidget, public Loggable<OnboardingView> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Onboarding"); }
    static constexpr int pageWidth = 600;
    static constexpr int pageHeight = 570;

    explicit OnboardingView(PermissionsManager &permissions = PermissionsManager::shared(), QWidget *parent = nullptr);

    OnboardingPage progress() const { return m_progress; }
    bool progressButtonEnabled() const { return m_progressButtonEnabled; }
    QPushButton *nextButton() const { return m_next; }
    QWidget *page() const { return m_pages->current(); }
    PushStack *pages() const { return m_pages; }
    void advance();

private:
    QWidget *makePage(OnboardingPage page);
    void setProgressButtonEnabled(bool enabled);
    void showButton();

    PermissionsManager &m_permissions;
    OnboardingPage m_progress = OnboardingPage::title;
    bool m_progressButtonEnabled = true;
    PushStack *m_pages;
    QPushButton *m_next = nullptr;
};

} // namespace orvane
