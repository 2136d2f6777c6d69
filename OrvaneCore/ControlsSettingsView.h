#pragma once

#include "Async/Subscription.h"
#include "OrvaneCore/SettingsViews.h"

#include <QFrame>

class QPushButton;

namespace orvane {

// The step-size sliders offer these positions: regular steps of 1 … 10 % in
// 1 % steps, granular steps of 1/128 … 1/16 in 1/128 steps. A value between
// positions shows at the nearest one.
namespace StepSizes {
inline constexpr int regularPositions = 10;
inline constexpr int granularPositions = 8;
int regularPosition(float value);
float regularValue(int position);
int granularPosition(float value);
float granularValue(int position);
// "Take Regular Steps of 6%", "Take Granular Steps of 1.6%".
QString regularLabel(float value);
QString granularLabel(float value);
// Both step sizes back to their defaults: the keys are removed.
void reset();
} // namespace StepSizes

// The "Common Controls" section: the regular and granular step sizes the
// volume and brightness keys take, and an "Options" popover that explains the
// modifier keys (minIcon / maxIcon stand for the low and high ends) and
// resets both step sizes.
class ControlsSettingsView : public FormSection {
    Q_OBJECT
public:
    ControlsSettingsView(const QString &minIcon, const QString &maxIcon, QWidget *parent = nullptr);

    SettingsSlider *regularSlider() const { return m_regular; }
    SettingsSlider *granularSlider() const { return m_granular; }
    QPushButton *optionsButton() const { return m_options; }
    // The popover, while it is open.
    QFrame *optionsPopover() const { return m_popover; }
    void toggleOptions();

    // The five explanations with "%1" where the icon pair goes (the last one
    // has its own sun symbols).
    static QStringList optionTexts();

private:
    void redraw();
    QFrame *makePopover();

    QString m_minIcon;
    QString m_maxIcon;
    SettingsSlider *m_regular;
    SettingsSlider *m_granular;
    QPushButton *m_options;
    QFrame *m_popover = nullptr;
    Subscription m_changes;
};

} // namespace orvane
