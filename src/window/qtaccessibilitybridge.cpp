#include "window/qtaccessibilitybridge.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX) && QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#define NEWADDR_FOLLOWS_SWITCH 1
#include <QDBusConnection>
#include <QStringList>
#include <QVariantMap>
#include <QtGui/private/dbusconnection_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformintegration.h>
#endif

#ifdef NEWADDR_FOLLOWS_SWITCH
namespace {

// The bridge keeps its connection to the desktop's service in a private
// member. An explicit instantiation may name a private member, and hands its
// address out through a friend function.
struct ConnectionOfBridge {
    using Member = DBusConnection *QSpiAccessibleBridge::*;
    friend Member member(ConnectionOfBridge);
};
template <typename Tag, typename Tag::Member Address>
struct Reach {
    friend typename Tag::Member member(Tag) { return Address; }
};
template struct Reach<ConnectionOfBridge, &QSpiAccessibleBridge::dbusConnection>;

class SwitchFollower : public QObject {
    Q_OBJECT
public:
    explicit SwitchFollower(DBusConnection *connection) : QObject(connection), m_connection(connection) {}

public Q_SLOTS:
    void statusChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface != QLatin1String("org.a11y.Status"))
            return;
        if (!changed.contains(QStringLiteral("IsEnabled")) && !changed.contains(QStringLiteral("ScreenReaderEnabled")))
            return;
        // What the bridge does when the service first appears: it reads both
        // properties again, and connects or turns itself off accordingly.
        if (!QMetaObject::invokeMethod(m_connection, "serviceRegistered"))
            qWarning("Qt's accessibility bridge has changed since Qt %s (this is Qt %s): a screen reader "
                     "started after the window will not find it",
                     kQtAccessibilityBridgeCheckedAgainst, qVersion());
    }

private:
    DBusConnection *m_connection;
};

} // namespace

bool followAccessibilitySwitch()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    auto *bridge = integration ? dynamic_cast<QSpiAccessibleBridge *>(integration->accessibility()) : nullptr;
    DBusConnection *connection = bridge ? bridge->*member(ConnectionOfBridge{}) : nullptr;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!connection || !session.isConnected())
        return false;
    auto *follower = new SwitchFollower(connection);
    if (!session.connect(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                         follower, SLOT(statusChanged(QString, QVariantMap, QStringList)))) {
        delete follower;
        return false;
    }
    return true;
}

#include "qtaccessibilitybridge.moc"

#else

bool followAccessibilitySwitch()
{
    return false;
}

#endif
