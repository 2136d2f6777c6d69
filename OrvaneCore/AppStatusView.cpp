/*
 * Shows a coloured dot and a sentence telling whether an app runs. It follows
 * AppStatus::isRunning() only while visible: showing subscribes, hiding cancels, and each value
 * goes to the owner's callback and then through setRunning(), which keeps the flag, dot and text
 * in step.
 */
#include "OrvaneCore/AppStatusView.h"

#include "OrvaneCore/AppStatus.h"
#include "OrvaneCore/CoreStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvane {

namespace {
constexpr int dotSize = 8;
} // namespace

class AppStatusView::Dot : public QWidget {
public:
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedWidth(dotSize); }
    void setColor(const QColor &c)
    {
        m_color = c;
        update();
    }
    const QColor &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        // Centres the dot vertically: in a height of 20 it starts at y = 6.
        p.drawEllipse(QRectF(0, (height() - dotSize) / 2.0, dotSize, dotSize));
    }

private:
    QColor m_color;
};

namespace {

// "%@" placeholders filled in order; a value is never searched again.
QString fillPlaceholders(QString format, const QStringList &args)
{
    qsizetype from = 0;
    for (const QString &arg : args) {
        const qsizetype at = format.indexOf(QLatin1String("%@"), from);
        // Surplus values are dropped; surplus placeholders stay in the text.
        if (at < 0)
            break;
        format.replace(at, 2, arg);
        // Continues behind the inserted value, so a name that itself contains "%@" is left as it
        // is.
        from = at + arg.size();
    }
    return format;
}

} // namespace

AppStatusView::AppStatusView(QString bundleID, QString name, std::function<void(bool)> onChange, QWidget *parent,
                             Workspace &workspace)
    : QWidget(parent),
      m_bundleID(std::move(bundleID)),
      m_name(std::move(name)),
      m_onChange(std::move(onChange)),
      m_workspace(&workspace),
      m_dot(new Dot(this)),
      m_label(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dot);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    layout->addStretch();
    // Gives the dot and label a first state without calling the callback.
    setRunning(false);
}

QString AppStatusView::text(const QString &name, bool isRunning)
{
    // The inserted word brings its own trailing space, so the empty case leaves no double space.
    return fillPlaceholders(coreString("%@ is %@running"), {name, isRunning ? QString() : QStringLiteral("not ")});
}

QColor AppStatusView::dotColor(bool isRunning)
{
    return isRunning ? QColor(52, 199, 89) : QColor(255, 59, 48);
}

QString AppStatusView::text() const
{
    return m_label->text();
}

QColor AppStatusView::dotColor() const
{
    return m_dot->color();
}

void AppStatusView::setRunning(bool running)
{
    m_isRunning = running;
    m_dot->setColor(dotColor(running));
    m_label->setText(text(m_name, running));
}

void AppStatusView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_task = AppStatus::isRunning(m_bundleID, *m_workspace).subscribe([this](const bool &running) {
        // Runs before setRunning(), so during the callback the view still shows the previous
        // state.
        if (m_onChange)
            m_onChange(running);
        setRunning(running);
    });
}

void AppStatusView::hideEvent(QHideEvent *event)
{
    // Each show subscribes anew, so changes missed while hidden are made up for by the fresh first
    // value.
    m_task.cancel();
    QWidget::hideEvent(event);
}

} // namespace orvane
