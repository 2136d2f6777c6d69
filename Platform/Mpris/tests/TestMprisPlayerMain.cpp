// A small MPRIS player for tests: owns org.mpris.MediaPlayer2.<name> on the
// session bus and serves the root and Player interfaces. Its state changes
// only when told, so tests see exactly what they set: through the Player
// methods (as a desktop would) or through the control object
// /org/orvane/TestPlayer (interface org.orvane.TestPlayer). Its position does
// not move by itself. Every Player method call is recorded, and so is every
// read of its Position (alone or with the other properties).
//
//   orvane-test-mpris-player <name> [desktop entry]
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <cstdio>

namespace {

const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The one state behind the three adaptors, which hold plain pointers to it and so must not outlive
// it. Setters store the new value first and announce it afterwards, so a client that reads back on
// the signal gets the new value.
class PlayerState : public QObject {
    Q_OBJECT
public:
    QString desktopEntry;
    QVariantMap metadata;
    QString status = QStringLiteral("Stopped");
    QString loopStatus = QStringLiteral("None");
    double rate = 1.0;
    bool shuffle = false;
    qlonglong position = 0;
    QStringList calls;
    int positionReads = 0;

    void changed(const QVariantMap &properties)
    {
        // QtDBus does not send PropertiesChanged for an adaptor's properties by itself, so the
        // message is built by hand. Its arguments are the interface, the changed values, and the
        // list of names changed without a value, empty here.
        QDBusMessage signal = QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal.setArguments({playerInterface, properties, QStringList()});
        QDBusConnection::sessionBus().send(signal);
    }
    void seeked(qlonglong to)
    {
        // Position is not announced through PropertiesChanged. A jump is told by Seeked alone,
        // which carries the new position in microseconds.
        position = to;
        QDBusMessage signal = QDBusMessage::createSignal(objectPath, playerInterface, QStringLiteral("Seeked"));
        signal.setArguments({to});
        QDBusConnection::sessionBus().send(signal);
    }
    // Announces the status even when it equals the old one, and leaves the position as it is.
    void setStatus(const QString &s)
    {
        status = s;
        changed({{QStringLiteral("PlaybackStatus"), s}});
    }
};

// The root interface, fixed apart from the desktop entry, which is an empty text when none was
// given on the command line.
class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ no)
    Q_PROPERTY(bool HasTrackList READ no)
public:
    RootAdaptor(QObject *parent, PlayerState *state) : QDBusAbstractAdaptor(parent), m_state(state) {}
    QString identity() const { return QStringLiteral("Orvane Test Player"); }
    QString desktopEntry() const { return m_state->desktopEntry; }
    bool no() const { return false; }
public slots:
    void Raise() {}
    void Quit() { QCoreApplication::quit(); }

private:
    PlayerState *m_state;
};

// The interface a desktop talks to. Commands are recorded before they take effect, so a call shows
// up in the list even if it changes nothing, such as a SetPosition for another track.
class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ yes)
    Q_PROPERTY(bool CanControl READ yes)
public:
    PlayerAdaptor(QObject *parent, PlayerState *state) : QDBusAbstractAdaptor(parent), m_state(state) {}
    QString playbackStatus() const { return m_state->status; }
    QString loopStatus() const { return m_state->loopStatus; }
    void setLoopStatus(const QString &s)
    {
        // Written like "LoopStatus=Track", so that a property write takes its place in order among
        // the method calls. Writes of Rate and Shuffle are not recorded.
        m_state->calls << QStringLiteral("LoopStatus=") + s;
        m_state->loopStatus = s;
        m_state->changed({{QStringLiteral("LoopStatus"), s}});
    }
    double rate() const { return m_state->rate; }
    void setRate(double r)
    {
        m_state->rate = r;
        m_state->changed({{QStringLiteral("Rate"), r}});
    }
    bool shuffle() const { return m_state->shuffle; }
    void setShuffle(bool s)
    {
        m_state->shuffle = s;
        m_state->changed({{QStringLiteral("Shuffle"), s}});
    }
    QVariantMap metadata() const { return m_state->metadata; }
    // QtDBus calls this getter for a single Get and also for GetAll, so either one adds one to the
    // count. The getter is const but can still count, as the counter lives behind the pointer.
    qlonglong position() const
    {
        ++m_state->positionReads;
        return m_state->position;
    }
    double one() const { return 1.0; }
    bool yes() const { return true; }

signals:
    // The declaration puts the signal into the interface's introspection data. The message that
    // goes out is built by PlayerState::seeked().
    void Seeked(qlonglong position);

public slots:
    void Next() { m_state->calls << QStringLiteral("Next"); }
    void Previous() { m_state->calls << QStringLiteral("Previous"); }
    void Pause()
    {
        m_state->calls << QStringLiteral("Pause");
        m_state->setStatus(QStringLiteral("Paused"));
    }
    void PlayPause()
    {
        m_state->calls << QStringLiteral("PlayPause");
        // Anything other than Playing starts playback, so Stopped goes to Playing just as Paused
        // does.
        m_state->setStatus(m_state->status == QLatin1String("Playing") ? QStringLiteral("Paused")
                                                                       : QStringLiteral("Playing"));
    }
    void Stop()
    {
        m_state->calls << QStringLiteral("Stop");
        m_state->setStatus(QStringLiteral("Stopped"));
    }
    void Play()
    {
        m_state->calls << QStringLiteral("Play");
        m_state->setStatus(QStringLiteral("Playing"));
    }
    void Seek(qlonglong offset)
    {
        m_state->calls << QStringLiteral("Seek %1").arg(offset);
        // A step back past the start ends at 0: from 3'000'000 an offset of -5'000'000 gives 0,
        // not -2'000'000. There is no upper limit, as the track's length is not looked at.
        m_state->seeked(qMax<qlonglong>(0, m_state->position + offset));
    }
    void SetPosition(const QDBusObjectPath &track, qlonglong to)
    {
        m_state->calls << QStringLiteral("SetPosition %1 %2").arg(track.path()).arg(to);
        // A request naming another track is ignored, so a late one cannot move the track that has
        // replaced it. The stored id has to be an object path for this comparison, which
        // SetMetadata below takes care of. Without a stored id the path is empty and matches no
        // request.
        const QVariant current = m_state->metadata.value(QStringLiteral("mpris:trackid"));
        if (current.value<QDBusObjectPath>().path() == track.path() && to >= 0)
            m_state->seeked(to);
    }
    void OpenUri(const QString &) {}

private:
    PlayerState *m_state;
};

// What tests call to change the player.
class ControlAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.orvane.TestPlayer")
public:
    ControlAdaptor(QObject *parent, PlayerState *state) : QDBusAbstractAdaptor(parent), m_state(state) {}

public slots:
    // Texts, lists of texts, numbers as sent; "mpris:trackid" as a text
    // becomes an object path.
    void SetMetadata(const QVariantMap &metadata, qlonglong position)
    {
        // Replaces the whole map, so keys of the track before do not linger.
        m_state->metadata = metadata;
        const QString track = metadata.value(QStringLiteral("mpris:trackid")).toString();
        if (!track.isEmpty())
            m_state->metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(track)));
        // Set before the signal goes out, so a client that answers the signal by reading Position
        // gets the new one. The signal itself names only Metadata, which leaves a client to find
        // the new position by reading it.
        m_state->position = position;
        m_state->changed({{QStringLiteral("Metadata"), m_state->metadata}});
    }
    void SetPlaybackStatus(const QString &status) { m_state->setStatus(status); }
    // Takes any double, NaN and infinity included, and passes it on as it is, which lets tests
    // send rates a real player should not.
    void SetRate(double rate)
    {
        m_state->rate = rate;
        m_state->changed({{QStringLiteral("Rate"), rate}});
    }
    void EmitSeeked(qlonglong position) { m_state->seeked(position); }
    QStringList Calls() const { return m_state->calls; }
    // Reads the counter directly and not through the Position getter, so asking for the count does
    // not raise it.
    int PositionReads() const { return m_state->positionReads; }

private:
    PlayerState *m_state;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvane-test-mpris-player <name> [desktop entry]\n");
        return 2;
    }
    PlayerState state;
    if (argc > 2)
        state.desktopEntry = QString::fromUtf8(argv[2]);
    // Declared after the state, so these objects and the adaptors they own are destroyed before
    // it. Two objects are used because the control interface sits on a path of its own, away from
    // what a desktop sees.
    QObject player, control;
    new RootAdaptor(&player, &state);
    new PlayerAdaptor(&player, &state);
    new ControlAdaptor(&control, &state);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name is taken last: whoever sees it on the bus can rely on both objects being there, and
    // the test side waits for exactly that. A name that is already owned makes this fail and ends
    // the process with 2.
    if (!bus.registerObject(objectPath, &player) || !bus.registerObject(QStringLiteral("/org/orvane/TestPlayer"), &control)
        || !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + QString::fromUtf8(argv[1]))) {
        std::fprintf(stderr, "test player: cannot register on the bus\n");
        return 2;
    }
    // Calls are answered from this loop; one that arrives between taking the name and this line
    // waits until it runs.
    return app.exec();
}

#include "TestMprisPlayerMain.moc"
