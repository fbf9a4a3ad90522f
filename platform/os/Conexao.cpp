/*
 * Answers whether the computer is connected, through one process-wide checker that a test may swap
 * for its own. On Windows the checker asks the internet library. Elsewhere it is built on its
 * first call and follows the desktop's reachability through Qt's network information. It keeps the
 * last value in an atomic, so other threads can read it. While that value is Unknown it reads the
 * kernel routing tables, looking for a default route through an interface that is up, running and
 * not loopback.
 */
#include "platform/os/Conexao.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <mutex>

#ifdef Q_OS_WIN
#include "platform/os/win/ConexaoWin.h"
#endif

namespace kivaro {

namespace {

// A missing or unreadable file gives an empty string, which temRotaPadrao reads as a table without
// routes.
QString lerTexto(const char* caminho) {
    QFile f(QString::fromLatin1(caminho));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(f.readAll());
}

#ifdef Q_OS_WIN

// The internet library's connected-state query (modem, network, proxy).
class VerificadorSistema : public VerificadorConexao {
public:
    bool conectado() override { return win::conectadoInternet(); }
};

#else

// Follows the desktop's network state on the user-interface thread and keeps
// the last reachability for the checking threads.
class VerificadorSistema : public VerificadorConexao {
public:
    VerificadorSistema() {
        // Built off the user-interface thread, or without an application, nothing is followed and
        // alcance_ stays Unknown, so every check falls back to the routing tables.
        if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) return;
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
        QNetworkInformation* ni = QNetworkInformation::instance();
        if (!ni) return;
        alcance_ = static_cast<int>(ni->reachability());
        // The handler only stores the new value into the atomic, which conectado reads from any
        // thread.
        QObject::connect(ni, &QNetworkInformation::reachabilityChanged, ni,
                         [this](QNetworkInformation::Reachability r) { alcance_ = static_cast<int>(r); });
    }
    bool conectado() override {
        switch (static_cast<QNetworkInformation::Reachability>(alcance_.load())) {
        case QNetworkInformation::Reachability::Disconnected:
            return false;
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
        case QNetworkInformation::Reachability::Online:
            return true;
        case QNetworkInformation::Reachability::Unknown:
            break;
        }
        // Unknown reachability: collect the names of interfaces that are up, running and not
        // loopback, so "eth0" may count but "lo" never does.
        QSet<QString> ativas;
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
            const auto f = i.flags();
            if (f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning) &&
                !f.testFlag(QNetworkInterface::IsLoopBack))
                ativas.insert(i.name());
        }
        return temRotaPadrao(lerTexto("/proc/net/route"), lerTexto("/proc/net/ipv6_route"), ativas);
    }

private:
    std::atomic<int> alcance_{static_cast<int>(QNetworkInformation::Reachability::Unknown)};
};

#endif

std::atomic<VerificadorConexao*> substituto{nullptr};

} // namespace

VerificadorConexao& verificadorConexao() {
    if (VerificadorConexao* v = substituto.load()) return *v;
    static VerificadorSistema sistema;
    return sistema;
}

void definirVerificadorConexao(VerificadorConexao* v) { substituto = v; }

bool temRotaPadrao(const QString& tabelaIPv4, const QString& tabelaIPv6, const QSet<QString>& ativas) {
    // IPv4: "Iface Destination Gateway Flags ..." with hexadecimal fields; the
    // default route has destination and mask 0 and the "up" flag (1).
    const QStringList linhas4 = tabelaIPv4.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Starts at 1 to skip the header line; columns are 0 Iface, 1 Destination, 3 Flags and 7 Mask.
    // For example, "eth0 00000000 <gateway> 0003 0 0 0 00000000" has destination and mask 0 and
    // flags 3 with bit 1 set, so it is a default route.
    for (qsizetype n = 1; n < linhas4.size(); ++n) {
        const QStringList c = linhas4[n].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (c.size() < 8 || !ativas.contains(c[0])) continue;
        bool ok = false;
        const uint flags = c[3].toUInt(&ok, 16);
        // Destination and mask that fail to parse give 0 and so count as zero; only the flags
        // field must parse.
        if (ok && c[1].toUInt(nullptr, 16) == 0 && c[7].toUInt(nullptr, 16) == 0 && (flags & 1u)) return true;
    }
    // IPv6: "dest prefixlen src srcprefixlen nexthop metric refcnt use flags iface".
    const QStringList linhas6 = tabelaIPv6.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // This table has no header, so every line is checked; the default route has destination "::",
    // written as 32 zeros, and prefix length "00".
    for (const QString& l : linhas6) {
        const QStringList c = l.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (c.size() < 10 || !ativas.contains(c[9])) continue;
        bool ok = false;
        const uint flags = c[8].toUInt(&ok, 16);
        if (ok && c[0] == QString(32, QLatin1Char('0')) && c[1] == QLatin1String("00") && (flags & 1u)) return true;
    }
    return false;
}

} // namespace kivaro
