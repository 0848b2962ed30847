#include "window/qtaccessibilitybridge.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX) && QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#define NEWADDR_FOLLOWS_SWITCH 1
#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>
#include <QtGui/private/dbusconnection_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformaccessibility.h>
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

DBusConnection *bridgeConnection()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    auto *bridge = integration ? dynamic_cast<QSpiAccessibleBridge *>(integration->accessibility()) : nullptr;
    return bridge ? bridge->*member(ConnectionOfBridge{}) : nullptr;
}

// Sends `accessible`'s description as the text of a change of description.
bool sendDescription(QAccessibleInterface *accessible)
{
    // The bridge's connection to the accessibility bus, by the name it gives it.
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!accessible || !bus.isConnected())
        return false;
    // The bridge's names for objects and its events' form: the object's path
    // from its unique id, then (type, detail1, detail2, any_data, the
    // application's root as (bus name, path)).
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(accessible));
    QDBusArgument root;
    root.beginStructure();
    root << bus.baseService() << QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"));
    root.endStructure();
    QDBusMessage message = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                      QStringLiteral("PropertyChange"));
    message << QStringLiteral("accessible-description") << 0 << 0
            << QVariant::fromValue(QDBusVariant(accessible->text(QAccessible::Description)))
            << QVariant::fromValue(root);
    return bus.send(message);
}

void updateWithDescriptionText(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::DescriptionChanged && sendDescription(event->accessibleInterface()))
        return;
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility *accessibility = integration ? integration->accessibility() : nullptr)
        accessibility->notifyAccessibilityUpdate(event);
}

} // namespace

bool sendDescriptionsWithText()
{
    if (!bridgeConnection())
        return false;
    static const bool installed = [] {
        QAccessible::installUpdateHandler(updateWithDescriptionText);
        return true;
    }();
    return installed;
}

bool followAccessibilitySwitch()
{
    DBusConnection *connection = bridgeConnection();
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

bool sendDescriptionsWithText()
{
    return false;
}

#endif
