// kelda-generate-data DATA_DIR [--customers N] [--pays N] [--lines N]
// Fills a data directory with a generated shop (replacing any store there) and says how long
// it took.
#include "shop_data.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <exception>

using kelda::bench::ShopDataSize;

namespace {

// Returns 2 so that main can end with "return usage()"; a failed generation ends with 1 instead.
int usage()
{
    std::fprintf(stderr, "usage: kelda-generate-data DATA_DIR [--customers N] [--pays N] [--lines N]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString dataDir;
    ShopDataSize size;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // The directory may stand before, between or after the options; a second word without
        // leading dashes is refused.
        if (!a.startsWith(QLatin1String("--"))) {
            if (!dataDir.isEmpty())
                return usage();
            dataDir = a;
            continue;
        }
        if (i + 1 >= args.size())
            return usage();
        bool ok = false;
        // Advancing i here takes the value along with its option, so "--pays -5" reaches the check
        // below as -5 and is refused, as is "1e6", which is not a plain integer.
        const qint64 n = args[++i].toLongLong(&ok);
        if (!ok || n < 0)
            return usage();
        if (a == QLatin1String("--customers"))
            size.customers = n;
        else if (a == QLatin1String("--pays"))
            size.pays = n;
        else if (a == QLatin1String("--lines"))
            size.lines = n;
        else
            return usage();
    }
    if (dataDir.isEmpty())
        return usage();

    QElapsedTimer timer;
    timer.start();
    // Sizes that do not fit together, such as sale lines with no pays, and database errors arrive
    // here as exceptions and end the program with 1.
    try {
        kelda::bench::generateShopData(dataDir, size);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelda-generate-data: %s\n", e.what());
        return 1;
    }
    std::printf("%lld customers, %lld transactions, %lld sale lines in %.1f s\n", static_cast<long long>(size.customers),
                static_cast<long long>(size.pays), static_cast<long long>(size.lines), double(timer.elapsed()) / 1000.0);
    return 0;
}
