/*
 * On Unix, points TZ at the system zone file once, unless TZ is set, and reloads the zone.
 */
#include "platform/os/HoraLocal.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace kivaro {

void prepararHoraLocal() {
#if defined(Q_OS_UNIX)
    if (qEnvironmentVariableIsSet("TZ")) return;
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
#endif
}

} // namespace kivaro
