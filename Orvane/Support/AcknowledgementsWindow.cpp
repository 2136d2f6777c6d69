/*
 * Shows one window that lists the acknowledged packages from a JSON resource, with a second column
 * for the licence text of one entry. show() raises the existing window or makes one, and the show
 * event loads the list and builds the rows. A row's info button calls toggleLicense(), which
 * changes m_currentOpen, the window's frame and the licence column, then rebuilds the rows so that
 * their buttons match. Narrowing after a close is left to a delayed task in m_collapse, which has
 * to be cancelled before the window is widened again.
 */
#include "Orvane/Support/AcknowledgementsWindow.h"

#include "Platform/Symbols/SymbolCatalogue.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Q_INIT_RESOURCE declares the resource's init function where it is expanded, so this has to stay
// outside any namespace or the name would not link.
static void registerShellResources()
{
    Q_INIT_RESOURCE(Acknowledgements);
}

namespace orvane {

namespace {
constexpr const char *windowIdentifier = "AcknowledgementsWindow";
constexpr int narrowWidth = 400;
constexpr int wideWidth = 800;
constexpr int sideShift = 200;
constexpr int columnHeight = 700;

// A missing licence is accepted, but one that is present must be a string: "license": null rejects
// the entry just as a number does.
std::optional<AcknowledgementsWindow::AckInfo> decodeOne(const QJsonValue &value)
{
    // For a value that is no object this gives an empty one, so the lookups below can run before
    // the type is checked.
    const QJsonObject o = value.toObject();
    const QJsonValue name = o.value(QStringLiteral("name"));
    const QJsonValue link = o.value(QStringLiteral("link"));
    const QJsonValue license = o.value(QStringLiteral("license"));
    if (!value.isObject() || !name.isString() || !link.isString() || !(license.isUndefined() || license.isString()))
        return std::nullopt;
    AcknowledgementsWindow::AckInfo info{name.toString(), link.toString(), std::nullopt};
    if (license.isString())
        info.license = license.toString();
    return info;
}
} // namespace

std::vector<AcknowledgementsWindow::AckInfo> AcknowledgementsWindow::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // An empty result stands for a parse error and a top-level object as well as for an empty
    // array; callers cannot tell them apart.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    std::vector<AckInfo> list;
    for (const QJsonValue &value : document.array()) {
        const auto info = decodeOne(value);
        if (!info)
            return {};
        list.push_back(*info);
    }
    return list;
}

std::vector<AcknowledgementsWindow::AckInfo> AcknowledgementsWindow::load()
{
    // The static's initialiser registers the resource once, at the first load and before the path
    // below is opened.
    static const bool registered = (registerShellResources(), true);
    Q_UNUSED(registered);
    QFile file(QStringLiteral(":/Orvane/Acknowledgements.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file.readAll());
}

QRect AcknowledgementsWindow::openedFrame(const QRect &frame)
{
    // A window 400 wide at x 500 goes to x 300 and width 800, so its centre stays at 700. One that
    // is already wide keeps its x; otherwise going from one licence straight to another would push
    // it 200 further left each time.
    const int x = frame.width() < 700 ? frame.x() - sideShift : frame.x();
    return QRect(x, frame.y(), wideWidth, frame.height());
}

QRect AcknowledgementsWindow::closedFrame(const QRect &frame)
{
    // The reverse of openedFrame(): x 300 and width 800 become x 500 and width 400. A frame of 500
    // or less keeps its x, so closing twice does not move it to the right.
    const int x = frame.width() > 500 ? frame.x() + sideShift : frame.x();
    return QRect(x, frame.y(), narrowWidth, frame.height());
}

AcknowledgementsWindow *AcknowledgementsWindow::find()
{
    // The window is looked up by object name among the live top-level widgets, so no static
    // pointer has to be reset when it is deleted.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(windowIdentifier))
            return qobject_cast<AcknowledgementsWindow *>(w);
    return nullptr;
}

AcknowledgementsWindow *AcknowledgementsWindow::show(Clock &clock)
{
    if (AcknowledgementsWindow *existing = find()) {
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    auto *window = new AcknowledgementsWindow(clock);
    // The class's static show() hides the inherited one, so without the qualifier this would call
    // the static function again.
    window->QWidget::show();
    window->raise();
    window->activateWindow();
    return window;
}

void AcknowledgementsWindow::close()
{
    if (AcknowledgementsWindow *window = find())
        window->QWidget::close();
}

AcknowledgementsWindow::AcknowledgementsWindow(Clock &clock) : QWidget(nullptr, Qt::Window), m_clock(clock)
{
    setObjectName(QLatin1String(windowIdentifier));
    setWindowTitle(tr("Acknowledgements"));
    // The window deletes itself after closing, so a pointer returned by show() must not be kept
    // beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    auto *listColumn = new QWidget;
    // The column keeps the narrow window at its width, margins included.
    listColumn->setMinimumWidth(narrowWidth - 40);
    listColumn->setFixedHeight(columnHeight);
    auto *list = new QVBoxLayout(listColumn);
    auto *icon = new QLabel;
    icon->setPixmap(QApplication::windowIcon().pixmap(70, 70));
    icon->setFixedSize(70, 70);
    list->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(tr("Acknowledgements"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    title->setFont(big);
    list->addWidget(title, 0, Qt::AlignHCenter);
    m_rows = new QWidget;
    list->addWidget(m_rows, 0, Qt::AlignHCenter);
    list->addStretch();

    m_license = new QLabel;
    m_license->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_license->setWordWrap(true);
    m_license->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_licenseColumn = new QScrollArea;
    m_licenseColumn->setWidget(m_license);
    // The label follows the width of the view, which lets the text wrap there and scroll
    // downwards.
    m_licenseColumn->setWidgetResizable(true);
    m_licenseColumn->setFixedHeight(columnHeight);
    m_licenseColumn->setFrameShape(QFrame::NoFrame);
    // A hidden widget takes no room in the layout, so the list has the whole window until a
    // licence opens.
    m_licenseColumn->hide();

    auto *columns = new QHBoxLayout(this);
    // The window's width is set by the licence toggle, not by its content.
    columns->setSizeConstraint(QLayout::SetNoConstraint);
    columns->addWidget(listColumn, 1);
    columns->addWidget(m_licenseColumn, 1);
    resize(narrowWidth, columnHeight);
}

// The list is read again at each show event. m_currentOpen is left alone and is compared by value
// with the new entries, so an open licence stays marked.
void AcknowledgementsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_acknowledgements = load();
    rebuildRows();
}

void AcknowledgementsWindow::rebuildRows()
{
    // The button being clicked may be among the rows: they go once it returns.
    delete m_rows->layout();
    // Deleting the layout does not delete the widgets it arranged; they are still children of
    // m_rows and have to be removed one by one. On the first call there are none.
    for (QWidget *old : m_rows->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Without a parent a row counts as a top-level widget until it is deleted, so it is hidden
        // first.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto *rows = new QVBoxLayout(m_rows);
    for (const AckInfo &info : m_acknowledgements) {
        auto *row = new QWidget(m_rows);
        row->setMaximumWidth(300);
        auto *layout = new QHBoxLayout(row);
        auto *name = new QLabel(info.name);
        QFont bold = name->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.4);
        name->setFont(bold);
        layout->addWidget(name);
        layout->addStretch();
        // A relative text such as "docs/page" parses as a valid URL but has no scheme, so it gets
        // no link button.
        if (const QUrl url(info.link, QUrl::StrictMode); url.isValid() && !url.scheme().isEmpty()) {
            auto *link = new QToolButton;
            link->setIcon(SymbolCatalogue::shared().image(QStringLiteral("safari")));
            link->setToolTip(info.link);
            link->setAutoRaise(true);
            connect(link, &QToolButton::clicked, this, [url] { QDesktopServices::openUrl(url); });
            layout->addWidget(link);
        }
        auto *infoButton = new QToolButton;
        infoButton->setIcon(SymbolCatalogue::shared().image(QStringLiteral("info.circle")));
        infoButton->setAutoRaise(true);
        infoButton->setCheckable(true);
        // The comparison covers all fields and is false while nothing is open. Two identical
        // entries would both show as checked.
        infoButton->setChecked(m_currentOpen == info);
        // Without a licence the button keeps its place, unseen.
        if (info.license) {
            // The lambda keeps its own copy of the entry, since showEvent() replaces the list that
            // the loop's reference points into.
            connect(infoButton, &QToolButton::clicked, this, [this, info] { toggleLicense(info); });
        } else {
            infoButton->setIcon(QIcon());
            infoButton->setEnabled(false);
        }
        layout->addWidget(infoButton);
        rows->addWidget(row);
    }
}

QString AcknowledgementsWindow::shownLicense() const
{
    return m_currentOpen && m_currentOpen->license ? *m_currentOpen->license : QString();
}

// The open entry's own button closes it. Any other entry opens directly, replacing the text
// without a close in between.
void AcknowledgementsWindow::toggleLicense(const AckInfo &info)
{
    if (m_currentOpen == info) {
        m_currentOpen.reset();
        m_licenseColumn->hide();
        collapseLater();
    } else {
        // A collapse still to come would narrow the window under this text.
        m_collapse.cancel();
        setGeometry(openedFrame(geometry()));
        m_currentOpen = info;
        // shownLicense() reads m_currentOpen, so the entry has to be stored before this line.
        m_license->setText(shownLicense());
        m_licenseColumn->show();
    }
    // A click flips only the clicked button. Building the rows again also unchecks the button of
    // the entry that was open before.
    rebuildRows();
}

void AcknowledgementsWindow::collapseLater()
{
    // The frame is read when the task runs, not now, so a window moved during the 400 ms is
    // narrowed where it then stands.
    m_collapse = m_clock.schedule(std::chrono::milliseconds(400), this, [this] { setGeometry(closedFrame(geometry())); });
}

} // namespace orvane
